#pragma once

#include "CFakeCountdownView.h"
#include "CFakeOptionsView.h"
#include "CFakeTrayIcon.h"
#include "scheduler/CVelquistDlg.h"
#include "views/IActionView.h"
#include "views/IMainWindowView.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velquist {

// The action box as plain values; every action is available until told otherwise.
class CFakeActionView final : public IActionView {
public:
    PowerAction SelectedAction() const override { return m_selected; }
    void SelectAction(PowerAction action) override { m_selected = action; }
    void SetActionAvailable(PowerAction action, bool available, const std::string& reason) override
    {
        m_unavailable.erase(action);
        if (!available) {
            m_unavailable[action] = reason;
        }
    }
    void EnableActionBox(bool enabled) override { m_enabled = enabled; }

    PowerAction m_selected = PowerAction::PowerOff;
    std::map<PowerAction, std::string> m_unavailable; // with the tooltip
    bool m_enabled = true;
};

// The main window's controls and timers as plain values; a test plays the user and the timers. RunModal
// initialises the dialog and runs m_whileOpen (the user's session) unless the program is ending.
class CFakeMainWindowView final : public IMainWindowView {
public:
    int RunModal(IMainWindowCommands& dialog) override
    {
        m_pDialog = &dialog;
        m_visible = true;
        ++m_runs;
        dialog.OnInitDialog();
        if (m_whileOpen && !m_ended) {
            m_whileOpen(*this);
        }
        return 0; // the dialog stays attached, so that a test can go on playing the session
    }
    void EndModal() override
    {
        m_ended = true;
        m_visible = false;
        m_timers.clear();
    }
    void SetCaption(const std::string& caption) override { m_caption = caption; }
    void SetStatusText(const std::string& text) override { m_status = text; }
    void EnableControl(MainControl control, bool enabled) override { m_enabled[control] = enabled; }
    std::optional<ClockTime> TimePickerTime() const override { return m_time; }
    void SetTimePickerTime(const ClockTime& time) override { m_time = time; }
    CivilDate DatePickerDate() const override { return m_date; }
    void SetDatePickerDate(const CivilDate& date) override { m_date = date; }
    void SetTimer(int id, int periodMs) override
    {
        m_timers[id] = periodMs;
        m_journal.push_back("SetTimer " + std::to_string(id) + " " + std::to_string(periodMs));
    }
    void KillTimer(int id) override
    {
        m_timers.erase(id);
        m_journal.push_back("KillTimer " + std::to_string(id));
    }
    void ShowWindow(WindowShow how) override
    {
        m_shown.push_back(how);
        m_visible = how == WindowShow::Show || how == WindowShow::ShowForeground;
        m_minimized = how == WindowShow::Minimize;
    }
    bool CanMinimize() const override { return m_canMinimize; }
    ITrayIcon& TrayIcon() override { return m_tray; }
    IOptionsView& OptionsView() override { return m_options; }
    ICountdownView& CountdownView() override { return m_countdown; }
    IActionView& ActionView() override { return m_actions; }
    void RunAbout(const std::string& versionLine) override
    {
        m_journal.emplace_back("RunAbout");
        m_aboutLine = versionLine;
    }
    bool DisplayHelpTopic(const std::string& topicPath) override
    {
        m_journal.push_back("Help " + topicPath);
        return m_helpShown;
    }
    void OpenShellTarget(const std::string& target) override { m_journal.push_back("Open " + target); }
    // m_onUpdateProgress plays the progress dialog's run (a test drives it there).
    void RunUpdateProgress(const std::function<void(IProgressView&)>& run) override
    {
        m_journal.emplace_back("RunUpdateProgress");
        if (m_onUpdateProgress) {
            m_onUpdateProgress(run);
        }
    }

    // Timer id's period when it runs.
    std::optional<int> Timer(int id) const
    {
        const auto it = m_timers.find(id);
        return it == m_timers.end() ? std::nullopt : std::optional<int>(it->second);
    }
    // Ticks timer id once, as the window would, when it runs.
    bool Tick(int id)
    {
        if (!Timer(id) || m_pDialog == nullptr) {
            return false;
        }
        m_pDialog->OnTimer(id);
        return true;
    }
    bool Enabled(MainControl control) const
    {
        const auto it = m_enabled.find(control);
        return it == m_enabled.end() || it->second; // controls start enabled
    }
    // The window's logic, which the fake knows to be the core's CVelquistDlg.
    CVelquistDlg& Dialog() { return static_cast<CVelquistDlg&>(*m_pDialog); }

    std::function<void(CFakeMainWindowView&)> m_whileOpen;
    std::function<void()> m_onEnd; // what the close box runs, as its front end made it
    std::function<void(const std::function<void(IProgressView&)>&)> m_onUpdateProgress;
    CFakeTrayIcon m_tray;
    CFakeOptionsView m_options;
    CFakeCountdownView m_countdown;
    CFakeActionView m_actions;
    std::string m_caption;
    std::string m_aboutLine;
    std::string m_status = "Static";
    std::optional<ClockTime> m_time = ClockTime {};
    CivilDate m_date;
    std::map<MainControl, bool> m_enabled;
    std::map<int, int> m_timers;
    std::vector<WindowShow> m_shown;
    std::vector<std::string> m_journal;
    bool m_helpShown = true; // what DisplayHelpTopic answers
    bool m_visible = false;
    bool m_minimized = false;
    bool m_canMinimize = true;
    bool m_ended = false;
    int m_runs = 0;

private:
    IMainWindowCommands* m_pDialog = nullptr;
};

} // namespace velquist
