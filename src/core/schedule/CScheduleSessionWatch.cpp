// The session's watch over the clocks and sleep, with the resume policy, and the warning's countdown.
#include "ActionTexts.h"
#include "CScheduleSession.h"
#include "ScheduleTexts.h"
#include "ports/IClock.h"
#include "ports/IKeepAwake.h"
#include "ports/ISleepEvents.h"
#include "ports/Services.h"
#include "settings/CSettings.h"

namespace velquist {

ClockReading CScheduleSession::ReadClocks() const
{
    return {m_services.clock.Now(), m_services.clock.MonotonicMs()};
}

// The moment is judged against the wall clock at every look, so a sleep or a clock change across it is seen at
// the first tick after it; the arrival test's date rule, which would never let a passed date arrive, is not used.
void CScheduleSession::CheckSchedule()
{
    const ClockReading now = ReadClocks();
    const bool jumped = WallClockJump(m_lastReading, now) != 0;
    const MissCause cause = jumped && !m_bSleptSinceLook ? MissCause::ClockChanged : MissCause::Asleep;
    m_lastReading = now;
    m_bSleptSinceLook = false;
    const std::optional<std::time_t> moment = m_trigger ? m_trigger->NextMoment() : std::nullopt;
    if (!moment) {
        return; // the trigger waits for something other than the clock
    }
    m_tMoment = *moment;
    switch (JudgeMoment(m_tMoment, now.wall)) {
    case MomentVerdict::Waiting:
        UpdateTip();
        break;
    case MomentVerdict::Arrived:
        m_listener.KillTimer(kScheduleTimer);
        StartShutdownWarning();
        break;
    case MomentVerdict::Missed:
        EndAsMissed(cause);
        break;
    }
}

void CScheduleSession::OnTriggerFired()
{
    if (m_bTimerRunning && !m_bCountingDown && HasSchedule()) {
        CheckSchedule();
    }
}

void CScheduleSession::OnSleep(bool sleeping)
{
    if (!m_bTimerRunning || m_shutdown.PowerOffPending()) {
        return;
    }
    if (sleeping) {
        m_bSleptSinceLook = true;
        if (m_bCountingDown) {
            // The warning starts again in full after waking: nobody may have seen it.
            EndCountdown();
            m_listener.SetTimer(kScheduleTimer, kScheduleTimerMs);
        }
        return;
    }
    CheckSchedule();
}

void CScheduleSession::EndCountdown()
{
    m_bCountingDown = false;
    m_listener.KillTimer(kCountdownTimer);
    m_listener.KillTimer(kShutdownTimer);
    m_listener.HideCountdown();
    m_shutdown.WithdrawNotice();
}

void CScheduleSession::ShowCountdownWindow()
{
    if (!m_bCountingDown) {
        return;
    }
    const std::int64_t leftMs = m_countdownEndMs - m_services.clock.MonotonicMs();
    const int left = leftMs > 0 ? static_cast<int>((leftMs + 999) / 1000) : 0;
    const bool shown = m_listener.IsCountdownShown();
    m_listener.ShowCountdown(m_shutdown.Action(), CountdownText(m_shutdown.Action(), left));
    if (!shown) {
        m_listener.SetTimer(kCountdownTimer, kCountdownTimerMs);
    }
}

void CScheduleSession::OnCountdownTick()
{
    if (!m_bCountingDown) {
        m_listener.KillTimer(kCountdownTimer);
        return;
    }
    if (WallClockJump(m_countdownStart, ReadClocks()) > 0) {
        // A sleep that nobody announced (or a clock set forward): the warning starts again in full.
        EndCountdown();
        m_bSleptSinceLook = true;
        m_listener.SetTimer(kScheduleTimer, kScheduleTimerMs);
        CheckSchedule();
        return;
    }
    ShowCountdownWindow();
}

void CScheduleSession::OnShutdownTick()
{
    if (m_bCountingDown && WallClockJump(m_countdownStart, ReadClocks()) > 0) {
        OnCountdownTick(); // the countdown was interrupted: never an action right after waking
        return;
    }
    Act();
}

void CScheduleSession::AbortCountdown()
{
    if (!m_bCountingDown) {
        return;
    }
    Stop();
    ShowWindow(true);
    SetStatus(AbortedStatus(m_shutdown.Action()));
}

void CScheduleSession::PostponeCountdown(int minutes)
{
    if (m_bCountingDown && minutes > 0) {
        Postpone(minutes * 60);
    }
}

void CScheduleSession::ActNow()
{
    if (m_bCountingDown) {
        Act();
    }
}

void CScheduleSession::Act()
{
    m_bCountingDown = false;
    m_listener.KillTimer(kCountdownTimer);
    m_listener.HideCountdown();
    m_shutdown.OnShutdownTimer();
}

void CScheduleSession::EndAsMissed(MissCause cause)
{
    const std::time_t now = m_services.clock.Now();
    const std::string when = MomentText(m_tMoment, now, m_services.localTime);
    EndCountdown();
    m_listener.KillTimer(kScheduleTimer);
    m_bTimerRunning = false;
    EndWatch();
    m_listener.OnStateChanged(false);
    SetStatus(MissedStatus(m_shutdown.Action(), when, cause));
    if (m_runLog != nullptr) {
        *m_runLog << MissedLogLine(m_shutdown.Action(), m_tMoment, now, cause, m_services.localTime) << '\n';
        m_runLog->flush();
    }
    ShowWindow(true);
    m_listener.ShowMessage(MissedMessage(m_shutdown.Action(), when, cause), std::string(), MessageKind::Information);
}

void CScheduleSession::BeginWatch()
{
    m_lastReading = ReadClocks();
    m_bSleptSinceLook = false;
    if (m_bWatching) {
        return;
    }
    m_bWatching = true;
    if (m_settings.IsOn(Setting::KeepAwake)) {
        m_services.keepAwake.Hold(
            KeepAwakeReason(m_shutdown.Action(), MomentText(m_tMoment, m_lastReading.wall, m_services.localTime)));
    }
    m_services.sleepEvents.Watch([this](bool sleeping) { OnSleep(sleeping); });
    m_trigger->Arm([this] { OnTriggerFired(); });
}

void CScheduleSession::EndWatch()
{
    if (!m_bWatching) {
        return;
    }
    m_bWatching = false;
    m_trigger->Disarm();
    m_services.sleepEvents.Unwatch();
    m_services.keepAwake.Release();
    if (!m_strTip.empty() && m_shutdown.HasTrayIcon()) {
        m_listener.SetIconTip(m_strAppTitle.substr(0, 127));
    }
    m_strTip.clear();
}

void CScheduleSession::UpdateTip()
{
    if (!m_shutdown.HasTrayIcon()) {
        return;
    }
    const std::string tip
        = ScheduledTip(m_strAppTitle, m_shutdown.Action(), m_tMoment, m_services.clock.Now(), m_services.localTime)
              .substr(0, 127);
    if (tip != m_strTip) {
        m_strTip = tip;
        m_listener.SetIconTip(tip);
    }
}

void CScheduleSession::StartShutdownWarning()
{
    const ClockReading start = ReadClocks();
    const CShutdownWarning::Started started = m_shutdown.StartShutdownWarning();
    if (!started.plan.warn) {
        return;
    }
    m_bCountingDown = true;
    m_countdownStart = start;
    m_countdownEndMs = start.monotonicMs + static_cast<std::int64_t>(started.plan.seconds) * 1000;
    // Without a notice, or without an icon to carry it, the window is the warning whatever the option says.
    if (!started.noticeShown || !m_listener.HasNotificationArea() || m_settings.IsOn(Setting::ShowCountdown)) {
        ShowCountdownWindow();
    }
}

} // namespace velquist
