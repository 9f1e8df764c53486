#pragma once

#include "ports/IPowerOff.h"
#include "ports/PowerAction.h"

#include <ctime>
#include <string>

namespace velquist {

// What the user did to the notification-area icon or to its notice, as the schedule hears it.
enum class NoticeEvent {
    IconLeftClick, // a left click on the icon
    BalloonClick, // a click on the notice
    BalloonClosed, // the notice timed out or was dismissed
    OtherIconClick, // any other click on the icon
    BalloonFailed, // a notice that was accepted could not be shown after all
    BalloonPostpone, // the notice's postpone action
};

enum class MessageKind { Error, Information };

// Everything the schedule session tells the outside world that is not a platform service: the window that shows
// it, its timers, the countdown window and the notification area. Called on the GUI thread only.
class IScheduleListener {
public:
    virtual ~IScheduleListener() = default;

    // The session's timers: id ticks every periodMs until killed, and each tick comes back as OnTimer(id).
    virtual void SetTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    // A schedule began (true) or ended (false).
    virtual void OnStateChanged(bool running) = 0;
    // The status line changed.
    virtual void OnStatusText(const std::string& text) = 0;
    // The schedule's moment and action changed from outside the window (a command, a postponement): shown where
    // the user chooses them.
    virtual void ShowMoment(std::time_t moment) = 0;
    virtual void ShowAction(PowerAction action) = 0;
    // What the system said it can do.
    virtual void OnActionAvailability(PowerAction action, const ActionAvailability& availability) = 0;

    virtual void ShowWindow(bool foreground) = 0;
    // Out of the way while the schedule waits, where something can bring it back.
    virtual void HideWindow() = 0;
    // A modal message; caption empty: the application's name.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageKind kind) = 0;

    // The countdown window: shown with the action's labels, or its line changed when already shown.
    virtual bool IsCountdownShown() const = 0;
    virtual void ShowCountdown(PowerAction action, const std::string& text) = 0;
    virtual void HideCountdown() = 0;

    // The notification area: the icon, its tip, and the warning's notice beside it.
    virtual bool HasNotificationArea() const = 0;
    virtual void AddIcon(const std::string& tip) = 0;
    virtual void RemoveIcon() = 0;
    virtual void SetIconTip(const std::string& tip) = 0;
    // Shows the notice for at least timeoutMs; false when none can be shown.
    virtual bool ShowNotice(const std::string& title, const std::string& text, int timeoutMs) = 0;
    virtual void WithdrawNotice() = 0;
    // The notice's one action besides the click (empty: none).
    virtual void SetNoticeAction(const std::string& label) = 0;
};

} // namespace velquist
