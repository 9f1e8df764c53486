#pragma once

#include "CDialog.h"
#include "CWin32ActionBox.h"
#include "CWin32CountdownDlg.h"
#include "CWin32OptionsDlg.h"
#include "CWin32TrayIcon.h"
#include "views/IMainWindowView.h"

#include <functional>
#include <optional>

namespace velquist {

class IHelpFiles;

// The main window (template 102): the action box, the two pickers, Start and Stop, the status line, the Help and Tools
// menus, the About item of the system menu, the three window timers and the notification-area icon. It shows what the
// core tells it and forwards every command, tick and icon event to its IMainWindowCommands.
class CWin32MainWindow final : public CDialog, public IMainWindowView {
public:
    // help: the services' help files, which the Help menu shows its document through. onEnd: what the close
    // box, a WM_CLOSE from another program and the end of the session do: the program ends, whatever dialog is
    // open. Without one they close the window and end every modal loop.
    explicit CWin32MainWindow(IHelpFiles& help, std::function<void()> onEnd = {});
    ~CWin32MainWindow() override;

    int RunModal(IMainWindowCommands& dialog) override;
    void EndModal() override;
    void SetCaption(const std::string& caption) override;
    void SetStatusText(const std::string& text) override;
    void EnableControl(MainControl control, bool enabled) override;
    std::optional<ClockTime> TimePickerTime() const override;
    void SetTimePickerTime(const ClockTime& time) override;
    CivilDate DatePickerDate() const override;
    void SetDatePickerDate(const CivilDate& date) override;
    void SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void ShowWindow(WindowShow how) override;
    bool CanMinimize() const override { return true; }
    ITrayIcon& TrayIcon() override { return m_tray; }
    IOptionsView& OptionsView() override { return m_options; }
    ICountdownView& CountdownView() override { return m_countdown; }
    IActionView& ActionView() override { return m_actions; }
    void RunAbout(const std::string& versionLine) override;
    bool DisplayHelpTopic(const std::string& topicPath) override;
    void OpenShellTarget(const std::string& target) override;
    void RunUpdateProgress(const std::function<void(IProgressView&)>& run) override;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnNcDestroy() override;

private:
    template<class Handler> void Forward(Handler handler);
    bool OnSysCommand(WPARAM id);
    void OnEnd();

    IMainWindowCommands* m_pDialog = nullptr;
    IHelpFiles& m_help;
    std::function<void()> m_onEnd;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    bool m_bEndRequested = false;
    // A show or hide the core asked for while the window initialised, applied once the dialog manager has
    // shown it (a schedule from the command line sends it straight to its icon).
    static constexpr UINT kApplyInitialShow = WM_APP + 20;
    bool m_bInInit = false;
    std::optional<WindowShow> m_initialShow;
    CWin32TrayIcon m_tray;
    CWin32OptionsDlg m_options;
    CWin32CountdownDlg m_countdown;
    CWin32ActionBox m_actions;
};

} // namespace velquist
