#pragma once

#include "COptions.h"
#include "IUpdateCheck.h"
#include "ports/IInstanceChannel.h"
#include "schedule/CScheduleSession.h"
#include "views/IMainWindowCommands.h"
#include "views/IMainWindowView.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace velquist {

class CSettings;
class IMessageBox;
struct CServices;

// The main window's presenter: shows the schedule session in the window and forwards the window's commands to
// it; runs the menu links, the Options dialog and the hand-over to the update check at its first timer tick. A
// window (IMainWindowView) shows it and forwards the user's commands to it.
class CVelquistDlg final : public IMainWindowCommands, private IScheduleListener {
public:
    // Timer ids and periods of the window: timer 0 is the window's, the others the session's.
    enum TimerId {
        kUpdateTimer = 0,
        kScheduleTimer = CScheduleSession::kScheduleTimer,
        kShutdownTimer = CScheduleSession::kShutdownTimer,
        kCountdownTimer = CScheduleSession::kCountdownTimer,
    };
    static constexpr int kUpdateTimerMs = 200;
    static constexpr int kScheduleTimerMs = CScheduleSession::kScheduleTimerMs;
    static constexpr int kCountdownTimerMs = CScheduleSession::kCountdownTimerMs;

    // update: the check run at the first tick of timer 0.
    CVelquistDlg(const CServices& services, CSettings& settings, IMainWindowView& view, IMessageBox& boxes,
                 std::unique_ptr<IUpdateCheck> update);
    ~CVelquistDlg() override;
    CVelquistDlg(const CVelquistDlg&) = delete;
    CVelquistDlg& operator=(const CVelquistDlg&) = delete;

    // Runs the window until it closes.
    int DoModal();

    // What the window forwards.
    void OnInitDialog() override;
    void OnStartTimer() override;
    void OnStopTimer() override { m_session.Stop(); }
    void OnTimer(int id) override;
    // The close box (and the program's end on a signal): no power-off follows.
    void OnClose() override;
    // The minimise button: the window hides instead, when an icon can bring it back.
    void OnMinimize() override;
    void OnHelpDocument() override;
    void OnDonate() override;
    void OnBugReport() override;
    void OnFeatureRequest() override;
    void OnAbout() override;
    void OnOptions() override;
    // The countdown window's buttons (Escape is Abort).
    void OnCountdownAbort() override { m_session.AbortCountdown(); }
    void OnPostpone(int minutes) override { m_session.PostponeCountdown(minutes); }
    void OnPowerOffNow() override { m_session.ActNow(); }
    // The machine is about to sleep (true) or has woken (false).
    void OnSleep(bool sleeping) { m_session.OnSleep(sleeping); }
    // The user chose another action in the action box.
    void OnActionChanged() override;

    // A command handed over by a later start (or the command line of this one); a start that names no action
    // takes the one the window shows.
    InstanceReply OnCommand(const InstanceCommand& command);
    // The run's log (the start-up log's stream), where a missed schedule is noted; none when nullptr.
    void SetRunLog(std::ostream* log) { m_session.SetRunLog(log); }
    // A command to carry out once the window is initialised; report receives its reply.
    void SetInitialCommand(const InstanceCommand& command, std::function<void(const InstanceReply&)> report);

    bool IsTimerRunning() const { return m_session.IsTimerRunning(); }
    bool IsCountingDown() const { return m_session.IsCountingDown(); }
    std::time_t Moment() const { return m_session.Moment(); }
    const std::string& Status() const { return m_session.Status(); }
    CShutdownWarning& Shutdown() { return m_session.Shutdown(); }

private:
    void OnUpdateTimer();
    void OnUpdateOutcome(UpdateOutcome outcome);
    // The moment the pickers show, read through the rule for a typed local time.
    std::time_t ChosenMomentFromPickers() const;

    // The session, shown in the window.
    void SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void OnStateChanged(bool running) override;
    void OnStatusText(const std::string& text) override;
    void ShowMoment(std::time_t moment) override;
    void ShowAction(PowerAction action) override;
    void OnActionAvailability(PowerAction action, const ActionAvailability& availability) override;
    void ShowWindow(bool foreground) override;
    void HideWindow() override;
    void ShowMessage(const std::string& text, const std::string& caption, MessageKind kind) override;
    bool IsCountdownShown() const override;
    void ShowCountdown(PowerAction action, const std::string& text) override;
    void HideCountdown() override;
    bool HasNotificationArea() const override;
    void AddIcon(const std::string& tip) override;
    void RemoveIcon() override;
    void SetIconTip(const std::string& tip) override;
    bool ShowNotice(const std::string& title, const std::string& text, int timeoutMs) override;
    void WithdrawNotice() override;
    void SetNoticeAction(const std::string& label) override;

    const CServices& m_services;
    IMainWindowView& m_view;
    IMessageBox& m_boxes;
    std::unique_ptr<IUpdateCheck> m_update;
    bool m_bClosing = false;
    COptions m_options;
    CScheduleSession m_session;
    std::optional<InstanceCommand> m_initialCommand;
    std::function<void(const InstanceReply&)> m_reportInitial;
};

} // namespace velquist
