#pragma once

#include "base/Lifetime.h"
#include "ports/IPowerOff.h"
#include "views/ITrayIcon.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velquist {

class CSettings;
class IMessageBox;
class IPowerOff;

// The longest warning whose period in milliseconds still fits a timer's signed 32-bit interval.
inline constexpr int kMaxWarnSeconds = 2147483;
// Timer 2's period when no warning runs: the power-off follows almost at once.
inline constexpr int kImmediatePeriodMs = 100;

// The callback the icon reports through: the icon's own until the first notice, the notice's from then on.
enum class TrayCallback { TrayNotify, BalloonNotify };

enum class TrayAction { None, ShowWindow, ShowCountdown, AbortCountdown, Postpone };

struct WarningPlan {
    bool warn = false; // a notice and a countdown precede the power-off
    int seconds = 0; // length of the countdown, clamped to kMaxWarnSeconds
    int periodMs = kImmediatePeriodMs;
};

// CheckWarn 0 (never set) and 2 mean on; every other value means off. A warning of 0 seconds or less is none.
WarningPlan PlanShutdownWarning(std::uint32_t checkWarn, int warnSeconds);

// What a notification does, given the callback that is live when it arrives.
TrayAction DecideTrayAction(TrayCallback live, TrayEvent event);

std::string BalloonText(int seconds);
std::string CountdownStatus(int seconds);

inline constexpr const char* kAbortedStatus = "Shutdown aborted as requested";
inline constexpr const char* kRefusedStatus = "The system refused to power off.";

// The main window as the countdown needs it.
class IShutdownWindow {
public:
    virtual ~IShutdownWindow() = default;
    virtual void SetShutdownTimer(int periodMs) = 0; // timer 2, one tick
    virtual void KillShutdownTimer() = 0;
    virtual void SetStatus(const std::string& text) = 0; // the status line, shown at once
    virtual void ShowWindow(bool foreground) = 0;
    virtual void StopTimer() = 0; // the Stop button's handler
    virtual void ShowCountdownWindow() = 0; // a notice that failed after it was sent
    virtual void PostponeCountdown(int minutes) = 0; // the notice's action
    // The system carried out an action after which the session goes on (sleep, hibernate, lock): the window
    // is idle again, without a schedule.
    virtual void ScheduleDone() = 0;
};

// The warning countdown, the tray icon's notifications and the shutdown request of the main window.
class CShutdownWarning final {
public:
    CShutdownWarning(IShutdownWindow& window, ITrayIcon& tray, CSettings& settings, IPowerOff& powerOff,
                     IMessageBox& boxes, std::string appTitle);
    ~CShutdownWarning();
    CShutdownWarning(const CShutdownWarning&) = delete;
    CShutdownWarning& operator=(const CShutdownWarning&) = delete;

    void AddTrayIcon();
    void RemoveTrayIcon();

    struct Started {
        WarningPlan plan;
        bool noticeShown = false; // a notice carries the warning (false too when none was due)
    };
    // The action of the countdown's texts and of the request.
    void SetAction(PowerAction action) { m_action = action; }
    PowerAction Action() const { return m_action; }

    // The arrival: reads the warning settings afresh and arms timer 2.
    Started StartShutdownWarning();

    // The tick of timer 2: the shutdown request, which returns at once. A refusal, when it arrives, brings the
    // window back, idle, with the reason.
    void OnShutdownTimer();
    // A request was made and its answer has not arrived yet.
    bool PowerOffPending() const { return m_bPowerOffPending; }
    // The system accepted the request of this schedule.
    bool Requested() const { return m_bRequested; }

    // Stop or an abort: a warning notice still on screen is withdrawn, so that it offers nothing stale.
    void WithdrawNotice();

    void OnTrayEvent(TrayEvent event);

    TrayCallback LiveCallback() const { return m_callback; }
    bool HasTrayIcon() const { return m_bIconAdded; }

private:
    void OnPowerOffResult(const PowerOffResult& result);

    IShutdownWindow& m_window;
    ITrayIcon& m_tray;
    CSettings& m_settings;
    IPowerOff& m_powerOff;
    IMessageBox& m_boxes;
    bool m_bPowerOffPending = false;
    bool m_bRequested = false;
    std::string m_strAppTitle;
    PowerAction m_action = PowerAction::PowerOff;
    TrayCallback m_callback = TrayCallback::TrayNotify;
    bool m_bIconAdded = false;
    bool m_bNoticeShown = false; // the warning's notice may still be on screen
    CLifetime m_life; // lets an answer that arrives after this object is gone find nobody
};

} // namespace velquist
