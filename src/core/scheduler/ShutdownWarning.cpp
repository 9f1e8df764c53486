/*
 * Runs the last stage of a schedule, from the warning to the system's answer. StartShutdownWarning
 * reads the settings, shows the notice and arms the timer; its tick reaches OnShutdownTimer, which
 * removes the icon and sends the request; OnPowerOffResult then restores the icon and the window
 * if the program goes on. Tray events may step in meanwhile, and DecideTrayAction judges them by
 * the callback that is live. The action set beforehand shapes both the texts and the request.
 */
#include "ShutdownWarning.h"

#include "ActionTexts.h"
#include "ScheduleTexts.h"
#include "ports/IPowerOff.h"
#include "settings/CSettings.h"
#include "views/IMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace velquist {

namespace {

// The notice's title is limited to 63 characters, its text to 255, as the notification area allows.
constexpr std::size_t kMaxBalloonTitle = 63;
constexpr std::size_t kMaxBalloonText = 255;

} // namespace

// Turns the two settings into a plan: checkWarn 2 with 20 seconds gives a warning of 20 seconds
// and a period of 20000 ms. In every other case the plan keeps its defaults, no warning and the
// immediate period.
WarningPlan PlanShutdownWarning(std::uint32_t checkWarn, int warnSeconds)
{
    WarningPlan plan;
    if ((checkWarn == 0 || checkWarn == 2) && warnSeconds > 0) {
        plan.warn = true;
        // Clamping comes before the multiplication, which would otherwise overflow an int: 2147483
        // * 1000 still fits, 2147484 * 1000 does not.
        plan.seconds = std::min(warnSeconds, kMaxWarnSeconds);
        plan.periodMs = plan.seconds * 1000;
    }
    return plan;
}

// A click on the icon works under either callback. The notice's events count only while
// BalloonNotify is live, so one that arrives after AddTrayIcon has reset the callback does
// nothing.
TrayAction DecideTrayAction(TrayCallback live, TrayEvent event)
{
    switch (event) {
    case TrayEvent::IconLeftClick:
        return TrayAction::ShowWindow;
    case TrayEvent::BalloonClick:
        // Only a notice shown by this icon reports through the notice's callback.
        return live == TrayCallback::BalloonNotify ? TrayAction::AbortCountdown : TrayAction::None;
    case TrayEvent::BalloonFailed:
        // Without a notice the window is the only warning, and its Stop the only way to abort.
        return live == TrayCallback::BalloonNotify ? TrayAction::ShowCountdown : TrayAction::None;
    case TrayEvent::BalloonPostpone:
        return live == TrayCallback::BalloonNotify ? TrayAction::Postpone : TrayAction::None;
    case TrayEvent::BalloonClosed:
    case TrayEvent::OtherIconClick:
        return TrayAction::None;
    }
    return TrayAction::None;
}

std::string BalloonText(int seconds)
{
    return BalloonText(PowerAction::PowerOff, seconds);
}

std::string CountdownStatus(int seconds)
{
    return CountdownStatus(PowerAction::PowerOff, seconds);
}

CShutdownWarning::CShutdownWarning(IShutdownWindow& window, ITrayIcon& tray, CSettings& settings, IPowerOff& powerOff,
                                   IMessageBox& boxes, std::string appTitle)
    : m_window(window), m_tray(tray), m_settings(settings), m_powerOff(powerOff), m_boxes(boxes),
      m_strAppTitle(std::move(appTitle))
{
    m_tray.SetListener([this](TrayEvent event) { OnTrayEvent(event); });
}

CShutdownWarning::~CShutdownWarning()
{
    // The listener holds a pointer to this object, and the tray is only borrowed, so the listener
    // is cleared before the object goes.
    m_tray.SetListener({});
}

void CShutdownWarning::AddTrayIcon()
{
    m_tray.AddTrayIcon(m_strAppTitle.substr(0, 127));
    m_bIconAdded = true;
    m_callback = TrayCallback::TrayNotify;
}

// May be called without an icon. The notice is forgotten along with the icon, so a later
// WithdrawNotice does not ask the tray to close it.
void CShutdownWarning::RemoveTrayIcon()
{
    if (m_bIconAdded) {
        m_tray.RemoveTrayIcon();
        m_bIconAdded = false;
    }
    m_bNoticeShown = false;
}

void CShutdownWarning::WithdrawNotice()
{
    if (m_bNoticeShown) {
        m_tray.CloseTrayBalloon();
        m_bNoticeShown = false;
    }
}

CShutdownWarning::Started CShutdownWarning::StartShutdownWarning()
{
    const std::uint32_t checkWarn = m_settings.CheckWarnValue();
    const bool on = CSettings::IsWarningOn(checkWarn);
    // With the warning off, the seconds are not read at all; the 0 passed instead leads to the
    // plan without a warning.
    const WarningPlan plan = PlanShutdownWarning(checkWarn, on ? m_settings.GetWarnSeconds() : 0);
    bool shown = false;
    if (plan.warn) {
        // The callback switches before the notice is shown, so an event raised during that call is
        // already judged as the notice's.
        m_callback = TrayCallback::BalloonNotify;
        m_tray.SetBalloonAction(PostponeActionText(kDefaultPostponeMinutes));
        shown = m_tray.ShowTrayBalloon(m_strAppTitle.substr(0, kMaxBalloonTitle),
                                       BalloonText(m_action, plan.seconds).substr(0, kMaxBalloonText), plan.periodMs);
        m_bNoticeShown = shown;
        m_window.SetStatus(CountdownStatus(m_action, plan.seconds));
        if (!shown) {
            // Without a notice the window is the only warning, and its Stop the only way to abort.
            m_window.ShowWindow(true);
        }
    }
    // The timer is armed with or without a warning, so both cases reach the request through
    // OnShutdownTimer; without one the period is 100 ms.
    m_window.SetShutdownTimer(plan.periodMs);
    return {plan, shown};
}

void CShutdownWarning::OnShutdownTimer()
{
    // The timer is stopped first, so that one arrival cannot tick again and send a second request.
    m_window.KillShutdownTimer();
    RemoveTrayIcon();
    // Both flags are set before the request goes out. If the answer came while RequestAction was
    // still running, setting them afterwards would overwrite what OnPowerOffResult had recorded.
    m_bPowerOffPending = true;
    m_bRequested = false;
    m_powerOff.RequestAction(m_action, m_settings.ClosePrograms(),
                             m_life.Guard([this](const PowerOffResult& result) { OnPowerOffResult(result); }));
}

// Handles three endings: an accepted power-off leaves the icon removed, an accepted sleep,
// hibernate or lock readies the program for another schedule, and a refusal brings the window back
// with an error box.
void CShutdownWarning::OnPowerOffResult(const PowerOffResult& result)
{
    m_bPowerOffPending = false;
    if (result.requested) {
        m_bRequested = true;
        if (m_action == PowerAction::Sleep || m_action == PowerAction::Hibernate || m_action == PowerAction::Lock) {
            // The session goes on afterwards: the icon comes back for the next schedule.
            AddTrayIcon();
            m_window.ScheduleDone();
        }
        return;
    }
    // The program goes on running: it needs its icon back for the next schedule, and an idle window.
    AddTrayIcon();
    m_window.StopTimer();
    // Set after StopTimer, so the refusal is the text that stays, whatever the Stop handler puts
    // on the status line.
    m_window.SetStatus(RefusedStatus(m_action));
    m_window.ShowWindow(true);
    std::string text = RefusedMessage(m_action);
    // Blocking programs take precedence, and the reason then goes into their text. A reason alone
    // is appended as it is, and with neither the plain refusal stands.
    if (!result.blockedBy.empty()) {
        text += "\n\n" + BlockedText(m_action, result.blockedBy, result.reason);
    } else if (!result.reason.empty()) {
        text += "\n\n" + result.reason;
    }
    m_boxes.Show(text, std::string(), MbButtons::Ok, MbIcon::Error);
}

void CShutdownWarning::OnTrayEvent(TrayEvent event)
{
    // The flag is cleared whichever callback is live, because a notice that has closed or failed
    // leaves nothing for WithdrawNotice to close.
    if (event == TrayEvent::BalloonClosed || event == TrayEvent::BalloonFailed) {
        m_bNoticeShown = false;
    }
    switch (DecideTrayAction(m_callback, event)) {
    case TrayAction::ShowWindow:
        m_window.ShowWindow(false);
        break;
    case TrayAction::ShowCountdown:
        m_window.ShowWindow(true);
        m_window.ShowCountdownWindow();
        break;
    case TrayAction::Postpone:
        m_window.PostponeCountdown(kDefaultPostponeMinutes);
        break;
    case TrayAction::AbortCountdown:
        m_window.StopTimer();
        m_window.ShowWindow(true);
        m_window.SetStatus(AbortedStatus(m_action));
        break;
    case TrayAction::None:
        break;
    }
}

} // namespace velquist
