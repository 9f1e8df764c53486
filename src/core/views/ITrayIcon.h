#pragma once

#include <functional>
#include <string>

namespace velquist {

// What the user did to the notification-area icon or to its notice.
enum class TrayEvent {
    IconLeftClick, // a left click on the icon
    BalloonClick, // a click on the notice
    BalloonClosed, // the notice timed out or was dismissed
    OtherIconClick, // any other click on the icon (right, middle, double)
    BalloonFailed, // a notice that ShowTrayBalloon accepted could not be shown after all
    BalloonPostpone, // the notice's postpone action (see SetBalloonAction)
};

// The notification-area icon that stands for the hidden main window, and the notice shown beside it.
class ITrayIcon {
public:
    using Listener = std::function<void(TrayEvent)>;

    virtual ~ITrayIcon() = default;

    // Receives every event of the icon and its notice, on the GUI thread.
    virtual void SetListener(Listener listener) = 0;

    // True when a notification area exists that can hold the icon.
    virtual bool IsTrayAvailable() const = 0;

    virtual void AddTrayIcon(const std::string& tip) = 0;

    // Shows a clickable notice that stays up for at least timeoutMs and returns at once; false when none can be
    // shown. A notice that fails later is reported as TrayEvent::BalloonFailed.
    virtual bool ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs) = 0;

    // Withdraws the notice if it is still on screen; the icon stays.
    virtual void CloseTrayBalloon() = 0;

    // Removes the icon and withdraws a notice still on screen.
    virtual void RemoveTrayIcon() = 0;

    // Changes the tip of the icon that is shown.
    virtual void SetTip(const std::string& tip) = 0;
    // Offers one action besides the click on the notices that follow (empty: none), where the notification
    // server shows actions; choosing it is reported as TrayEvent::BalloonPostpone.
    virtual void SetBalloonAction(const std::string& label) = 0;
};

} // namespace velquist
