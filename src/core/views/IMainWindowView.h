#pragma once

#include "base/CivilDate.h"
#include "base/ClockTime.h"

#include <functional>
#include <optional>
#include <string>

namespace velquist {

class ICountdownView;
class IActionView;
class IMainWindowCommands;
class IOptionsView;
class IProgressView;
class ITrayIcon;

enum class MainControl { TimePicker, DatePicker, StartButton, StopButton };

enum class WindowShow {
    Hide, // off screen and out of the task bar
    Show, // on screen as it was, neither restored nor raised
    ShowForeground, // on screen, restored, raised and active
    Minimize,
};

// The main window as a window shows it: a date picker (long date form) and a time picker (time of day only),
// "&Start Timer", "Stop Timer", the status line, the Help and Tools menus, and window timers. It decides
// nothing: it forwards the user's commands and each timer tick to the IMainWindowCommands it runs and shows
// what it is told.
class IMainWindowView {
public:
    virtual ~IMainWindowView() = default;

    // Creates the window, calls commands.OnInitDialog(), and runs until EndModal() is called or the program ends
    // (the close box runs the end the window was made with).
    virtual int RunModal(IMainWindowCommands& commands) = 0;
    // Ends the run as the close box does, also from inside a nested modal loop.
    virtual void EndModal() = 0;

    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void EnableControl(MainControl control, bool enabled) = 0;

    // The pickers hold local calendar fields as shown; the core turns them into moments and back.
    // The time picker's time of day; none when it cannot be read.
    virtual std::optional<ClockTime> TimePickerTime() const = 0;
    virtual void SetTimePickerTime(const ClockTime& time) = 0;
    // The date picker's calendar date ({0, 0, 0} when it cannot be read).
    virtual CivilDate DatePickerDate() const = 0;
    virtual void SetDatePickerDate(const CivilDate& date) = 0;

    // Window timers: SetTimer starts (or restarts) timer id, which then ticks every periodMs through
    // commands.OnTimer(id) until KillTimer. Ticks keep arriving while a modal dialog or message box is open.
    virtual void SetTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    virtual void ShowWindow(WindowShow how) = 0;
    // False where the program cannot follow a minimised window (Wayland tells a program nothing of it): a
    // window that would be minimised then stays on screen.
    virtual bool CanMinimize() const = 0;

    // The window's own notification-area icon, Options dialog and countdown window.
    virtual ITrayIcon& TrayIcon() = 0;
    virtual IOptionsView& OptionsView() = 0;
    virtual ICountdownView& CountdownView() = 0;
    // The action box.
    virtual IActionView& ActionView() = 0;

    // Runs the About box modally; versionLine is its line under the title.
    virtual void RunAbout(const std::string& versionLine) = 0;
    // Opens a help topic ("<help file>::/<topic>"); false when nothing could be handed to a viewer or browser.
    virtual bool DisplayHelpTopic(const std::string& topicPath) = 0;
    // Opens a web page or a mail target; failures are not reported.
    virtual void OpenShellTarget(const std::string& target) = 0;

    // Makes the update's progress dialog, owned by this window, and hands it to run, which runs the progress
    // on it modally.
    virtual void RunUpdateProgress(const std::function<void(IProgressView&)>& run) = 0;
};

} // namespace velquist
