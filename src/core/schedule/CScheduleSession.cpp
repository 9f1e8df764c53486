/*
 * Carries one schedule from its start to its end and answers commands about it. Start and
 * StartFromCommand check the moment, end a running schedule, set the action and meet in
 * BeginSchedule; Stop, ScheduleDone and a replacement leave through EndSchedule. m_bTimerRunning
 * tells that a schedule runs, m_bCountingDown that its warning is under way. Timer ticks arrive in
 * OnTimer and lead to the look at the clocks, the action or the countdown line.
 */
#include "CScheduleSession.h"

#include "ActionTexts.h"
#include "CAtMomentTrigger.h"
#include "MomentLimits.h"
#include "ScheduleTexts.h"
#include "base/Texts.h"
#include "ports/IClock.h"
#include "ports/IKeepAwake.h"
#include "ports/ILocalTime.h"
#include "ports/IPowerOff.h"
#include "ports/ISleepEvents.h"
#include "ports/Services.h"
#include "settings/CSettings.h"

#include <utility>

namespace velquist {

// Members are initialised in the order the class declares them, so m_strAppTitle already holds the
// moved title when m_shutdown receives it. The services, settings and listener are kept by
// reference and must outlive the session.
CScheduleSession::CScheduleSession(const CServices& services, CSettings& settings, IScheduleListener& listener,
                                   std::string appTitle)
    : m_services(services), m_settings(settings), m_listener(listener), m_strAppTitle(std::move(appTitle)),
      m_shutdown(*this, listener, settings, services.powerOff, m_strAppTitle)
{
}

CScheduleSession::~CScheduleSession()
{
    // The sleep watch and the armed trigger hold callbacks to this object, so both must end before
    // it goes. After Close this does nothing.
    EndWatch();
}

void CScheduleSession::Open()
{
    const PowerAction action = m_settings.Action();
    m_shutdown.SetAction(action);
    m_listener.ShowAction(action);
    m_shutdown.AddTrayIcon();
    SetStatus(InitialStatus(action));
    // Asked last, because OnAvailability compares its answer with the action and status line set
    // above.
    m_services.powerOff.QueryAvailability(m_life.Guard(
        [this](PowerAction which, const ActionAvailability& availability) { OnAvailability(which, availability); }));
}

void CScheduleSession::OnAvailability(PowerAction action, const ActionAvailability& availability)
{
    // The enum value is the index, so the actions must be numbered from 0 without gaps.
    m_availability[static_cast<std::size_t>(action)] = availability;
    m_listener.OnActionAvailability(action, availability);
    // A remembered choice the system cannot carry out gives way to Power off, without forgetting it.
    if (!availability.available && !m_bTimerRunning && m_shutdown.Action() == action) {
        m_shutdown.SetAction(PowerAction::PowerOff);
        m_listener.ShowAction(PowerAction::PowerOff);
        // Only an untouched first line is replaced; a later message, such as that of a stopped
        // timer, stays.
        if (m_strStatus == InitialStatus(action)) {
            SetStatus(InitialStatus(PowerAction::PowerOff));
        }
    }
}

void CScheduleSession::ChooseAction(PowerAction action)
{
    if (m_bTimerRunning) {
        return;
    }
    // Read before SetAction, since the first status line can be recognised only by the action it
    // was written for.
    const PowerAction previous = m_shutdown.Action();
    m_shutdown.SetAction(action);
    m_settings.WriteAction(action);
    if (m_strStatus == InitialStatus(previous)) {
        SetStatus(InitialStatus(action));
    }
}

StartCheck CScheduleSession::Check(const ITrigger& trigger) const
{
    const std::optional<std::time_t> moment = trigger.NextMoment();
    // A trigger without a moment has nothing to compare with the clock, so it passes.
    if (!moment) {
        return StartCheck::Accepted;
    }
    const ILocalTime& zone = m_services.localTime;
    return CheckStart(*moment, LocalDate(*moment, zone), m_services.clock.Now(), zone);
}

StartCheck CScheduleSession::Start(std::unique_ptr<ITrigger> trigger, PowerAction action)
{
    // Checked before the running schedule is touched, so a refusal leaves it going. The trigger
    // must not be null.
    const StartCheck check = Check(*trigger);
    if (check != StartCheck::Accepted) {
        return check;
    }
    if (m_bTimerRunning) {
        EndSchedule(); // a new schedule replaces the one that runs
    }
    m_shutdown.SetAction(action);
    BeginSchedule(std::move(trigger));
    return StartCheck::Accepted;
}

// A running schedule must go through EndSchedule first: BeginWatch returns early while a watch is
// on, and the new trigger would never be armed. The action must be set too, as the status, the tip
// and the keep-awake reason name it.
void CScheduleSession::BeginSchedule(std::unique_ptr<ITrigger> trigger)
{
    m_trigger = std::move(trigger);
    // The 0 stands for no moment; CheckSchedule returns before judging such a trigger.
    m_tMoment = m_trigger->NextMoment().value_or(0);
    m_listener.SetTimer(kScheduleTimer, kScheduleTimerMs);
    m_bTimerRunning = true;
    m_bCountingDown = false;
    m_listener.OnStateChanged(true);
    SetStatus(ScheduledStatus(m_shutdown.Action()));
    // Comes after the trigger, moment and running flag are set: the watch arms the trigger, names
    // the moment, and OnTriggerFired ignores a call while the flag is off.
    BeginWatch();
    UpdateTip();
    m_listener.HideWindow();
}

void CScheduleSession::Stop()
{
    if (!m_bTimerRunning) {
        return;
    }
    EndSchedule();
    SetStatus(StoppedStatus(m_shutdown.Action()));
}

// Leaves the status line to the caller. The trigger and moment stay in place, disarmed, until the
// next BeginSchedule.
void CScheduleSession::EndSchedule()
{
    EndCountdown();
    m_listener.KillTimer(kScheduleTimer);
    m_bTimerRunning = false;
    EndWatch();
    m_listener.OnStateChanged(false);
}

void CScheduleSession::Close()
{
    if (m_bTimerRunning) {
        m_listener.KillTimer(kScheduleTimer);
        m_bTimerRunning = false;
    }
    // A countdown ends with the window: no action after a close.
    EndCountdown();
    // Before the icon goes, because EndWatch may still reset its tip.
    EndWatch();
    m_shutdown.RemoveTrayIcon();
}

// Reply codes: 0 for done, 1 when there is no schedule to act on, 2 for a refusal.
InstanceReply CScheduleSession::OnCommand(const InstanceCommand& command)
{
    // The limits the command line holds to, for every caller: what one system cannot represent is refused.
    if (std::string limit = CommandLimitError(command, m_services.localTime); !limit.empty()) {
        return ReplyLine(2, std::move(limit));
    }
    switch (command.kind) {
    case InstanceCommand::Kind::Show:
        m_listener.ShowWindow(true);
        return {};
    case InstanceCommand::Kind::Start:
        return StartFromCommand(command);
    case InstanceCommand::Kind::Cancel:
        if (!HasSchedule()) {
            return ReplyLine(1, kNoSchedule);
        }
        Stop();
        // Stop has just written the status line, so it serves as the answer.
        return ReplyLine(0, m_strStatus);
    case InstanceCommand::Kind::Postpone:
        return Postpone(command.seconds);
    case InstanceCommand::Kind::Status:
        return StatusReply();
    }
    return ReplyLine(2, {});
}

InstanceReply CScheduleSession::StartFromCommand(const InstanceCommand& command)
{
    // A caller that names no action takes the current choice (the presenter fills in the window's).
    const PowerAction action = command.action.value_or(m_shutdown.Action());
    const ActionAvailability& availability = m_availability[static_cast<std::size_t>(action)];
    if (!availability.available) {
        return ReplyLine(2, std::string(ActionLabel(action)) + " is not available: " + availability.reason);
    }
    // Running without HasSchedule means the action is pending or already requested, too late to
    // replace it.
    if (m_bTimerRunning && !HasSchedule()) {
        return ReplyLine(2, AlreadyRequested(m_shutdown.Action()));
    }
    const std::time_t now = m_services.clock.Now();
    // The moment is the instant the command names: never read back through the rule for a typed local time.
    const std::time_t moment = command.relative ? now + command.seconds : command.moment;
    auto trigger = std::make_unique<CAtMomentTrigger>(moment);
    // Each refusal returns before EndSchedule below, so a running schedule survives a refused
    // command.
    switch (Check(*trigger)) {
    case StartCheck::DateRefused:
        return ReplyLine(2, FormatText("%s: %s", {Text(TextId::StartDateCaption), Text(TextId::StartDateRefused)}));
    case StartCheck::TimeRefused:
        return ReplyLine(2, FormatText("%s: %s", {Text(TextId::StartTimeCaption), Text(TextId::StartTimeRefused)}));
    case StartCheck::Accepted:
        break;
    }
    if (m_bTimerRunning) {
        EndSchedule(); // a new moment replaces the schedule that runs
    }
    m_listener.ShowMoment(moment);
    m_listener.ShowAction(action);
    m_shutdown.SetAction(action);
    BeginSchedule(std::move(trigger));
    return ReplyLine(0, StatusLine(action, m_tMoment, m_services.clock.Now(), m_services.localTime));
}

InstanceReply CScheduleSession::Postpone(int seconds)
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    // With 23:40 scheduled, 600 seconds give 23:50; in a countdown at 23:41 they give 23:51.
    const std::time_t now = m_services.clock.Now();
    // During the countdown the moment has passed: the delay counts from now, as the countdown's buttons say.
    // Before it, from the moment that is scheduled.
    const std::time_t moment = (m_bCountingDown ? now : m_tMoment) + seconds;
    // Tested before any change, so a refused delay leaves even a running countdown alone.
    if (!MomentWithinLimit(moment, m_services.localTime)) {
        return ReplyLine(2, "The moment " + std::string(kTooFarAhead) + ".");
    }
    // Both copies must move: CheckSchedule reads the trigger's moment at its next look and would
    // bring the old one back.
    m_tMoment = moment;
    m_trigger->Postpone(m_tMoment);
    // A countdown under way ends; the schedule waits for the new moment.
    EndCountdown();
    // The window shows the moment that now holds, so that Stop and Start keep it.
    m_listener.ShowMoment(m_tMoment);
    // A new baseline, so that a sleep or clock change before the postponement is not counted at
    // the next look.
    m_lastReading = ReadClocks();
    m_bSleptSinceLook = false;
    // CheckSchedule killed this timer when the moment arrived; without it a postponed countdown
    // would never come due.
    m_listener.SetTimer(kScheduleTimer, kScheduleTimerMs);
    SetStatus(PostponedStatus(m_shutdown.Action(), m_tMoment, now, m_services.localTime));
    UpdateTip();
    return ReplyLine(0, m_strStatus);
}

InstanceReply CScheduleSession::StatusReply() const
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    InstanceReply reply
        = ReplyLine(0, StatusLine(m_shutdown.Action(), m_tMoment, m_services.clock.Now(), m_services.localTime));
    if (m_bCountingDown) {
        reply.text += " " + m_strStatus;
    }
    reply.scheduled = true;
    reply.action = m_shutdown.Action();
    reply.moment = m_tMoment;
    return reply;
}

void CScheduleSession::OnTimer(int id)
{
    switch (id) {
    case kScheduleTimer:
        CheckSchedule();
        break;
    case kShutdownTimer:
        OnShutdownTick();
        break;
    case kCountdownTimer:
        OnCountdownTick();
        break;
    default:
        break;
    }
}

// Its ticks return through OnTimer to OnShutdownTick, which may restart an interrupted warning
// instead of acting.
void CScheduleSession::SetShutdownTimer(int periodMs)
{
    m_listener.SetTimer(kShutdownTimer, periodMs);
}

void CScheduleSession::KillShutdownTimer()
{
    m_listener.KillTimer(kShutdownTimer);
}

void CScheduleSession::SetStatus(const std::string& text)
{
    // Kept as well as sent, because replies quote it and the action changes compare against it.
    m_strStatus = text;
    m_listener.OnStatusText(m_strStatus);
}

void CScheduleSession::ShowWindow(bool foreground)
{
    m_listener.ShowWindow(foreground);
}

void CScheduleSession::StopTimer()
{
    Stop();
}

void CScheduleSession::ScheduleDone()
{
    // Ends the schedule first, then reports the time of this call, not the scheduled moment.
    EndSchedule();
    SetStatus(DoneStatus(m_shutdown.Action(), m_services.clock.Now(), m_services.localTime));
}

bool CScheduleSession::HasSchedule() const
{
    // Turns false once the action is pending or requested, even while m_bTimerRunning is still
    // true; Cancel, Postpone and Status then answer that there is no schedule.
    return m_bTimerRunning && !m_shutdown.PowerOffPending() && !m_shutdown.Requested();
}

} // namespace velquist
