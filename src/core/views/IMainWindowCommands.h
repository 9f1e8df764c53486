#pragma once

namespace velquist {

// What the main window forwards to the core: the user's commands, the countdown window's buttons and each
// tick of the window's timers. The window calls these on the GUI thread and decides nothing itself.
class IMainWindowCommands {
public:
    // Once, when the window has been created and before it is shown.
    virtual void OnInitDialog() = 0;
    virtual void OnStartTimer() = 0;
    virtual void OnStopTimer() = 0;
    // A tick of the window timer id (IMainWindowView::SetTimer).
    virtual void OnTimer(int id) = 0;
    // The close box (and the program's end on a signal): no power-off follows.
    virtual void OnClose() = 0;
    // The minimise button: the window hides instead, when an icon can bring it back.
    virtual void OnMinimize() = 0;
    // The Help and Tools menus (and the notification icon's About).
    virtual void OnHelpDocument() = 0;
    virtual void OnDonate() = 0;
    virtual void OnBugReport() = 0;
    virtual void OnFeatureRequest() = 0;
    virtual void OnAbout() = 0;
    virtual void OnOptions() = 0;
    // The countdown window's buttons (Escape is Abort).
    virtual void OnCountdownAbort() = 0;
    virtual void OnPostpone(int minutes) = 0;
    virtual void OnPowerOffNow() = 0;
    // The user chose another action in the action box.
    virtual void OnActionChanged() = 0;

protected:
    ~IMainWindowCommands() = default;
};

} // namespace velquist
