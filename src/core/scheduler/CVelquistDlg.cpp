/*
 * Drives the main window: it takes an action and a moment from the pickers or from a command,
 * waits for the moment, runs the warning and leaves the power-off itself to m_shutdown.
 * BeginSchedule starts a polling timer and the sleep watch; each look in CheckSchedule waits,
 * starts the countdown or ends the schedule as missed. m_bTimerRunning covers the whole run and
 * m_bCountingDown only the warning, and handlers test these flags before they act. Buttons and
 * commands share the same paths, so a change to starting, postponing or ending affects both.
 */
#include "CVelquistDlg.h"

#include "ActionTexts.h"
#include "HelpTargets.h"
#include "MomentLimits.h"
#include "Schedule.h"
#include "ScheduleTexts.h"
#include "VelquistConfig.h"
#include "ports/IClock.h"
#include "ports/IFileSystem.h"
#include "ports/IHelpFiles.h"
#include "ports/IKeepAwake.h"
#include "ports/IPowerOff.h"
#include "ports/ISleepEvents.h"
#include "ports/IStartupLog.h"
#include "ports/Services.h"
#include "scheduler/CommandLine.h"
#include "settings/CSettings.h"
#include "settings/Version.h"
#include "views/IActionView.h"
#include "views/ICountdownView.h"
#include "views/IMessageBox.h"
#include "views/ITrayIcon.h"

#include <utility>

namespace velquist {

namespace {

// Used in two places: the Start button shows text and caption in a message box, and a refused
// command gets them back joined as "caption: text".
constexpr const char* kDateRefusal = "Error,  date chosen is earlier than the current date,";
constexpr const char* kDateCaption = "Incorrect Date";
constexpr const char* kTimeRefusal = "Error,  time chosen is earlier than the current time,";
constexpr const char* kTimeCaption = "Incorrect Time";

} // namespace

CVelquistDlg::CVelquistDlg(const CServices& services, CSettings& settings, IMainWindowView& view, IMessageBox& boxes,
                           std::unique_ptr<IUpdateCheck> update)
    : m_services(services), m_settings(settings), m_view(view), m_boxes(boxes), m_update(std::move(update)),
      m_options(view.OptionsView(), settings, boxes),
      m_shutdown(*this, view.TrayIcon(), settings, services.powerOff, boxes, config::kAppTitle),
      m_self(std::make_shared<CVelquistDlg*>(this))
{
}

// The sleep watch and the update check hold callbacks that capture this object, so both are ended
// before it goes. EndWatch still uses the services and perhaps the tray icon, which therefore have
// to outlive the dialog.
CVelquistDlg::~CVelquistDlg()
{
    if (m_update) {
        m_update->Cancel();
    }
    EndWatch();
}

int CVelquistDlg::DoModal()
{
    return m_view.RunModal(*this);
}

// Fills the window from the clock and the stored action, then asks which actions the system
// offers, and runs the initial command last, when the pickers, the action and the tray icon are in
// place.
void CVelquistDlg::OnInitDialog()
{
    m_view.SetCaption(config::kAppTitle);
    m_view.SetTimer(kUpdateTimer, kUpdateTimerMs);
    const std::time_t now = m_services.clock.Now();
    // One minute ahead, with its date: in the last minute before midnight that is tomorrow.
    m_view.SetDatePickerDate(LocalDate(now + 60));
    m_view.SetTimePickerTime(LocalClock(now + 60));
    m_view.EnableControl(MainControl::TimePicker, true);
    m_view.EnableControl(MainControl::DatePicker, true);
    const PowerAction action = m_settings.Action();
    m_shutdown.SetAction(action);
    m_view.ActionView().SelectAction(action);
    m_shutdown.AddTrayIcon();
    m_strStatus = InitialStatus(action);
    UpdateData();
    // The answer may come after the dialog is gone. The callback holds only a weak reference to
    // m_self, so a late answer finds nothing to lock and is dropped.
    std::weak_ptr<CVelquistDlg*> self = m_self;
    m_services.powerOff.QueryAvailability([self](PowerAction which, const ActionAvailability& availability) {
        if (const auto alive = self.lock()) {
            (*alive)->OnAvailability(which, availability);
        }
    });
    if (m_initialCommand) {
        // The stored command is emptied before it runs, so it cannot run a second time.
        const InstanceReply reply = OnCommand(*std::exchange(m_initialCommand, std::nullopt));
        if (m_reportInitial) {
            m_reportInitial(reply);
        }
    }
}

// Has to be called before DoModal, because OnInitDialog is where the command is run. The report
// may be empty; the command then runs without one.
void CVelquistDlg::SetInitialCommand(const InstanceCommand& command, std::function<void(const InstanceReply&)> report)
{
    m_initialCommand = command;
    m_reportInitial = std::move(report);
}

void CVelquistDlg::OnAvailability(PowerAction action, const ActionAvailability& availability)
{
    // Kept for StartFromCommand, which refuses an unavailable action and quotes this reason.
    m_availability[static_cast<std::size_t>(action)] = availability;
    m_view.ActionView().SetActionAvailable(action, availability.available, availability.reason);
    // A remembered choice the system cannot carry out gives way to Power off, without forgetting it.
    if (!availability.available && !m_bTimerRunning && m_shutdown.Action() == action) {
        m_shutdown.SetAction(PowerAction::PowerOff);
        m_view.ActionView().SelectAction(PowerAction::PowerOff);
        // The status line is replaced only while it still shows the initial text for the old
        // action; a message such as that of a stopped schedule stays.
        if (m_strStatus == InitialStatus(action)) {
            m_strStatus = InitialStatus(PowerAction::PowerOff);
            UpdateData();
        }
    }
}

// Ignored while a schedule runs, so that the schedule keeps the action it began with. Otherwise
// the choice is stored at once, unlike the fallback in OnAvailability, which leaves the settings
// alone.
void CVelquistDlg::OnActionChanged()
{
    if (m_bTimerRunning) {
        return;
    }
    const PowerAction previous = m_shutdown.Action();
    const PowerAction action = m_view.ActionView().SelectedAction();
    m_shutdown.SetAction(action);
    m_settings.WriteAction(action);
    if (m_strStatus == InitialStatus(previous)) {
        m_strStatus = InitialStatus(action);
        UpdateData();
    }
}

void CVelquistDlg::UpdateData()
{
    m_view.SetStatusText(m_strStatus);
}

// Switches between the two states of the window: when idle, the pickers, the action box and Start
// are enabled and Stop is not; while a schedule runs it is the reverse.
void CVelquistDlg::EnableSchedule(bool idle)
{
    m_view.EnableControl(MainControl::TimePicker, idle);
    m_view.EnableControl(MainControl::DatePicker, idle);
    m_view.EnableControl(MainControl::StartButton, idle);
    m_view.EnableControl(MainControl::StopButton, !idle);
    m_view.ActionView().EnableActionBox(idle);
}

std::time_t CVelquistDlg::ChosenMomentFromPickers() const
{
    // A time picker that cannot be read counts as the time value 0.
    return ChosenMoment(m_view.DatePickerDate(), m_view.TimePickerTime().value_or(LocalClock(0)));
}

void CVelquistDlg::ShowMomentInPickers(std::time_t moment)
{
    m_view.SetDatePickerDate(LocalDate(moment));
    m_view.SetTimePickerTime(LocalClock(moment));
}

// A refusal changes nothing but shows a message. With the clock at 14:00:00, today at 13:59:00 is
// refused for its time and any moment yesterday for its date; a moment equal to now is accepted.
void CVelquistDlg::OnStartTimer()
{
    switch (CheckStart(ChosenMomentFromPickers(), m_view.DatePickerDate(), m_services.clock.Now())) {
    case StartCheck::DateRefused:
        m_boxes.Show(kDateRefusal, kDateCaption, MbButtons::Ok, MbIcon::Error);
        return;
    case StartCheck::TimeRefused:
        m_boxes.Show(kTimeRefusal, kTimeCaption, MbButtons::Ok, MbIcon::Error);
        return;
    case StartCheck::Accepted:
        break;
    }
    m_shutdown.SetAction(m_view.ActionView().SelectedAction());
    BeginSchedule();
}

// Expects the pickers to hold the moment and m_shutdown to hold the action already: the moment is
// read back from the pickers, and the status, the tip and the keep-awake reason all ask m_shutdown
// for the action.
void CVelquistDlg::BeginSchedule()
{
    m_tMoment = ChosenMomentFromPickers();
    m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
    m_bTimerRunning = true;
    m_bCountingDown = false;
    EnableSchedule(false);
    m_strStatus = ScheduledStatus(m_shutdown.Action());
    UpdateData();
    BeginWatch();
    UpdateTip();
    HideToTray();
}

void CVelquistDlg::OnStopTimer()
{
    if (!m_bTimerRunning) {
        return;
    }
    EndSchedule();
    m_strStatus = StoppedStatus(m_shutdown.Action());
    UpdateData();
}

// The common end for Stop, for a schedule that is replaced and for one that is done. It leaves the
// status text alone, so callers set their own afterwards.
void CVelquistDlg::EndSchedule()
{
    EndCountdown();
    m_view.KillTimer(kScheduleTimer);
    m_bTimerRunning = false;
    EndWatch();
    EnableSchedule(true);
}

// Replies with 0 when the command was carried out, 1 when it needs a schedule and there is none,
// and 2 when it is refused. Show returns a default reply.
InstanceReply CVelquistDlg::OnCommand(const InstanceCommand& command)
{
    // The limits the command line holds to, for every caller: what one system cannot represent is refused.
    if (std::string limit = CommandLimitError(command); !limit.empty()) {
        return ReplyLine(2, std::move(limit));
    }
    switch (command.kind) {
    case InstanceCommand::Kind::Show:
        m_view.ShowWindow(WindowShow::ShowForeground);
        return {};
    case InstanceCommand::Kind::Start:
        return StartFromCommand(command);
    case InstanceCommand::Kind::Cancel:
        if (!HasSchedule()) {
            return ReplyLine(1, kNoSchedule);
        }
        // OnStopTimer writes the new status text, which then serves as the reply.
        OnStopTimer();
        return ReplyLine(0, m_strStatus);
    case InstanceCommand::Kind::Postpone:
        return Postpone(command.seconds);
    case InstanceCommand::Kind::Status:
        return StatusReply();
    }
    return ReplyLine(2, {});
}

// All refusals come before the first change, so a refused command leaves a running schedule as it
// was.
InstanceReply CVelquistDlg::StartFromCommand(const InstanceCommand& command)
{
    // A caller that names no action takes the window's choice (the command line always names one).
    const PowerAction action = command.action.value_or(m_view.ActionView().SelectedAction());
    const ActionAvailability& availability = m_availability[static_cast<std::size_t>(action)];
    if (!availability.available) {
        return ReplyLine(2, std::string(ActionLabel(action)) + " is not available: " + availability.reason);
    }
    // The run is on but no longer counts as a schedule: the power-off is pending or requested, and
    // it is too late to replace it.
    if (m_bTimerRunning && !HasSchedule()) {
        return ReplyLine(2, AlreadyRequested(m_shutdown.Action()));
    }
    const std::time_t now = m_services.clock.Now();
    const std::time_t moment = command.relative ? now + command.seconds : command.moment;
    // The same check as the Start button's, on the moment the command names; a refusal changes nothing.
    switch (CheckStart(moment, LocalDate(moment), now)) {
    case StartCheck::DateRefused:
        return ReplyLine(2, std::string(kDateCaption) + ": " + kDateRefusal);
    case StartCheck::TimeRefused:
        return ReplyLine(2, std::string(kTimeCaption) + ": " + kTimeRefusal);
    case StartCheck::Accepted:
        break;
    }
    if (m_bTimerRunning) {
        EndSchedule(); // a new moment replaces the schedule that runs
    }
    // Must come before BeginSchedule, which takes the moment from the pickers and not from the
    // command.
    ShowMomentInPickers(moment);
    m_view.ActionView().SelectAction(action);
    m_shutdown.SetAction(action);
    BeginSchedule();
    return ReplyLine(0, StatusLine(action, ChosenMomentFromPickers(), m_services.clock.Now()));
}

// Moves the moment and puts the schedule back to waiting. With a moment of 23:30:00, a delay of
// 600 seconds gives 23:40:00 beforehand, but 23:40:20 when asked for 20 seconds into the
// countdown.
InstanceReply CVelquistDlg::Postpone(int seconds)
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    const std::time_t now = m_services.clock.Now();
    // During the countdown the moment has passed: the delay counts from now, as the countdown's buttons say.
    // Before it, from the moment that is scheduled.
    const std::time_t moment = (m_bCountingDown ? now : m_tMoment) + seconds;
    // Tested before m_tMoment is changed, so a refusal leaves the old moment and any countdown in
    // force.
    if (!MomentWithinLimit(moment)) {
        return ReplyLine(2, "The moment " + std::string(kTooFarAhead) + ".");
    }
    m_tMoment = moment;
    // A countdown under way ends; the schedule waits for the new moment.
    EndCountdown();
    // The pickers show the moment that now holds, so that Stop and Start keep it.
    ShowMomentInPickers(m_tMoment);
    // Starts the comparison of the clocks afresh, so that a jump or sleep from before the
    // postponement is not blamed for a later miss.
    m_lastReading = ReadClocks();
    m_bSleptSinceLook = false;
    // CheckSchedule stopped this timer when the countdown began; without a restart the new moment
    // would never be looked at.
    m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
    SetStatus(PostponedStatus(m_shutdown.Action(), m_tMoment, now));
    UpdateTip();
    return ReplyLine(0, m_strStatus);
}

InstanceReply CVelquistDlg::StatusReply() const
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    const std::time_t moment = ChosenMomentFromPickers();
    InstanceReply reply = ReplyLine(0, StatusLine(m_shutdown.Action(), moment, m_services.clock.Now()));
    // During the countdown the moment has passed and the line says "in 0s", so the current status
    // text is added to it.
    if (m_bCountingDown) {
        reply.text += " " + m_strStatus;
    }
    reply.scheduled = true;
    reply.action = m_shutdown.Action();
    reply.moment = moment;
    return reply;
}

// The schedule timer polls for the moment, the countdown timer refreshes the countdown window, and
// the shutdown timer, set by m_shutdown through SetShutdownTimer, marks the end of the warning.
// Other ids are ignored.
void CVelquistDlg::OnTimer(int id)
{
    switch (id) {
    case kUpdateTimer:
        OnUpdateTimer();
        break;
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

// Reads both clocks together, because WallClockJump only means something when its two values
// belong to the same instant.
ClockReading CVelquistDlg::ReadClocks() const
{
    return {m_services.clock.Now(), m_services.clock.MonotonicMs()};
}

// The moment is judged against the wall clock at every look, so a sleep or a clock change across it is seen at
// the first tick after it; the arrival test's date rule, which would never let a passed date arrive, is not used.
void CVelquistDlg::CheckSchedule()
{
    const ClockReading now = ReadClocks();
    const bool jumped = WallClockJump(m_lastReading, now) != 0;
    // A sleep can make the clocks differ too, so a jump is put down to a clock change only if no
    // sleep was announced since the last look. A miss without a jump counts as a sleep.
    const MissCause cause = jumped && !m_bSleptSinceLook ? MissCause::ClockChanged : MissCause::Asleep;
    // Stored at every look, so that one jump is counted once and not again at the next tick.
    m_lastReading = now;
    m_bSleptSinceLook = false;
    // For a moment of 23:30:00, waking at 23:35:00 is within the ten minutes of grace and starts
    // the full warning, while waking at 23:45:00 ends the schedule as missed.
    switch (JudgeMoment(m_tMoment, now.wall)) {
    case MomentVerdict::Waiting:
        UpdateTip();
        break;
    case MomentVerdict::Arrived:
        // Stopped first, or the next tick would find the moment reached and start a second
        // warning.
        m_view.KillTimer(kScheduleTimer);
        StartShutdownWarning();
        break;
    case MomentVerdict::Missed:
        EndAsMissed(cause);
        break;
    }
}

// Does nothing without a schedule, or once the power-off is pending. Going to sleep is only noted,
// and ends a countdown under way; waking looks at the schedule at once and does not wait for the
// next tick.
void CVelquistDlg::OnSleep(bool sleeping)
{
    if (!m_bTimerRunning || m_shutdown.PowerOffPending()) {
        return;
    }
    if (sleeping) {
        m_bSleptSinceLook = true;
        if (m_bCountingDown) {
            // The warning starts again in full after waking: nobody may have seen it.
            EndCountdown();
            m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
        }
        return;
    }
    CheckSchedule();
}

// Takes back every part of a warning: both timers, the window and the notice. It is also called
// when no countdown runs. It does not restart the schedule timer, so a caller whose schedule goes
// on must do that itself.
void CVelquistDlg::EndCountdown()
{
    m_bCountingDown = false;
    m_view.KillTimer(kCountdownTimer);
    m_view.KillTimer(kShutdownTimer);
    m_view.CountdownView().HideCountdown();
    m_shutdown.WithdrawNotice();
}

void CVelquistDlg::ShowCountdownWindow()
{
    if (!m_bCountingDown) {
        return;
    }
    // Measured on the monotonic clock, so setting the wall clock does not change the seconds
    // shown.
    const std::int64_t leftMs = m_countdownEndMs - m_services.clock.MonotonicMs();
    // Rounds up, so 16001 ms show as 17 and 0 appears only when the time is used up.
    const int left = leftMs > 0 ? static_cast<int>((leftMs + 999) / 1000) : 0;
    // A window already open only gets a new text; its labels and the tick timer are set up once,
    // at the first showing.
    if (m_view.CountdownView().IsCountdownShown()) {
        m_view.CountdownView().SetCountdownText(CountdownText(m_shutdown.Action(), left));
        return;
    }
    m_view.CountdownView().ShowCountdown(CountdownLabelsFor(m_shutdown.Action()),
                                         CountdownText(m_shutdown.Action(), left));
    m_view.SetTimer(kCountdownTimer, kCountdownTimerMs);
}

void CVelquistDlg::OnCountdownTick()
{
    if (!m_bCountingDown) {
        m_view.KillTimer(kCountdownTimer);
        return;
    }
    // Only a forward jump interrupts the countdown; a clock set back does not matter to it. Say
    // moment and start are 23:30:00 and ten monotonic seconds later the clock reads 23:35:10: the
    // jump is 300, and 310 seconds late is within the grace, so the warning runs again. At
    // 23:40:10 it would be 610 seconds late and missed.
    if (WallClockJump(m_countdownStart, ReadClocks()) > 0) {
        // A sleep that nobody announced (or a clock set forward): the warning starts again in full.
        EndCountdown();
        // Makes CheckSchedule name a sleep as the cause if the moment turns out to be missed.
        m_bSleptSinceLook = true;
        m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
        CheckSchedule();
        return;
    }
    ShowCountdownWindow();
}

// Ends the warning and hands over to m_shutdown. The clocks are compared here as well, because
// after waking this tick may come before the countdown's own, and without a countdown window there
// are no countdown ticks at all.
void CVelquistDlg::OnShutdownTick()
{
    if (m_bCountingDown && WallClockJump(m_countdownStart, ReadClocks()) > 0) {
        OnCountdownTick(); // the countdown was interrupted: never a power-off right after waking
        return;
    }
    // Cleared before the hand-over, so that Abort and Postpone have no effect from here on.
    m_bCountingDown = false;
    m_view.KillTimer(kCountdownTimer);
    m_view.CountdownView().HideCountdown();
    m_shutdown.OnShutdownTimer();
}

void CVelquistDlg::OnCountdownAbort()
{
    if (!m_bCountingDown) {
        return;
    }
    OnStopTimer();
    ShowWindow(true);
    // Set last, because OnStopTimer has just written the status of an ordinary stop.
    SetStatus(AbortedStatus(m_shutdown.Action()));
}

// Works only during a countdown and for a positive number of minutes; a choice of 5 becomes 300
// seconds, counted from now.
void CVelquistDlg::OnPostpone(int minutes)
{
    if (m_bCountingDown && minutes > 0) {
        Postpone(minutes * 60);
    }
}

void CVelquistDlg::PostponeCountdown(int minutes)
{
    OnPostpone(minutes);
}

// Follows the same path as a countdown that ran out, but without comparing the clocks, since the
// user asks for the action at this moment.
void CVelquistDlg::OnPowerOffNow()
{
    if (!m_bCountingDown) {
        return;
    }
    m_bCountingDown = false;
    m_view.KillTimer(kCountdownTimer);
    m_view.CountdownView().HideCountdown();
    m_shutdown.OnShutdownTimer();
}

// Ends the schedule without any power-off and tells the user in the status line, the log and a
// message box.
void CVelquistDlg::EndAsMissed(MissCause cause)
{
    const std::time_t now = m_services.clock.Now();
    const std::string when = MomentText(m_tMoment, now);
    EndCountdown();
    m_view.KillTimer(kScheduleTimer);
    m_bTimerRunning = false;
    EndWatch();
    EnableSchedule(true);
    SetStatus(MissedStatus(m_shutdown.Action(), when, cause));
    if (m_runLog != nullptr) {
        *m_runLog << MissedLogLine(m_shutdown.Action(), m_tMoment, now, cause) << '\n';
        // Flushed so that the line does not stay in the buffer while the message box waits for an
        // answer.
        m_runLog->flush();
    }
    ShowWindow(true);
    // Shown last: by now the timers are stopped and the controls enabled, so nothing of the old
    // schedule is active while the box is open.
    m_boxes.Show(MissedMessage(m_shutdown.Action(), when, cause), std::string(), MbButtons::Ok, MbIcon::Information);
}

void CVelquistDlg::BeginWatch()
{
    // Taken even if the watch is already on, since CheckSchedule compares its first look with this
    // reading.
    m_lastReading = ReadClocks();
    m_bSleptSinceLook = false;
    if (m_bWatching) {
        return;
    }
    m_bWatching = true;
    // The option is read when the watch begins; changing it later does not affect the schedule
    // that runs.
    if (m_settings.IsOn(Setting::KeepAwake)) {
        m_services.keepAwake.Hold(KeepAwakeReason(m_shutdown.Action(), MomentText(m_tMoment, m_lastReading.wall)));
    }
    m_services.sleepEvents.Watch([this](bool sleeping) { OnSleep(sleeping); });
}

// May be called more than once, as OnClose and the destructor both do; the flag lets only the
// first call through. Release is called even if the option was off and nothing was held.
void CVelquistDlg::EndWatch()
{
    if (!m_bWatching) {
        return;
    }
    m_bWatching = false;
    m_services.sleepEvents.Unwatch();
    m_services.keepAwake.Release();
    // The plain title is put back only if UpdateTip had set a text and the icon still exists.
    if (!m_strTip.empty() && m_shutdown.HasTrayIcon()) {
        m_view.TrayIcon().SetTip(std::string(config::kAppTitle).substr(0, 127));
    }
    m_strTip.clear();
}

void CVelquistDlg::UpdateTip()
{
    if (!m_shutdown.HasTrayIcon()) {
        return;
    }
    const std::string tip
        = ScheduledTip(config::kAppTitle, m_shutdown.Action(), m_tMoment, m_services.clock.Now()).substr(0, 127);
    // Called at every look, but the text changes about once a minute, so the icon is touched only
    // when it differs.
    if (tip != m_strTip) {
        m_strTip = tip;
        m_view.TrayIcon().SetTip(tip);
    }
}

void CVelquistDlg::OnUpdateTimer()
{
    m_view.KillTimer(kUpdateTimer); // once per run, before anything modal can let it tick again
    if (m_update) {
        m_update->BeginCheck([this](UpdateOutcome outcome) { OnUpdateOutcome(outcome); });
    }
}

void CVelquistDlg::OnUpdateOutcome(UpdateOutcome outcome)
{
    // After closing, no message box may open and the window must not be ended a second time.
    if (m_bClosing) {
        return;
    }
    switch (outcome) {
    case UpdateOutcome::InstallerStarted:
        // The downloaded copy waits for this process to end before it installs itself.
        OnClose();
        m_view.EndModal();
        break;
    case UpdateOutcome::NothingSaved:
        m_boxes.Show("The file was not saved.  Cancel was chosen or an error occurred", std::string(), MbButtons::Ok,
                     MbIcon::None);
        break;
    case UpdateOutcome::Cancelled:
        m_boxes.Show("The download of the update was cancelled. Nothing was installed or saved.", std::string(),
                     MbButtons::Ok, MbIcon::Information);
        break;
    case UpdateOutcome::NothingToDo:
        break;
    }
}

// Lets m_shutdown start the warning and records the countdown only if its plan includes one. With
// no warning planned, no countdown state is set.
void CVelquistDlg::StartShutdownWarning()
{
    // Read before the warning starts, so that time spent on starting it counts as part of the
    // countdown.
    const ClockReading start = ReadClocks();
    const CShutdownWarning::Started started = m_shutdown.StartShutdownWarning();
    if (!started.plan.warn) {
        return;
    }
    m_bCountingDown = true;
    m_countdownStart = start;
    // Widened before the multiplication, so that a large number of seconds cannot overflow an int;
    // 30 seconds add 30000 ms.
    m_countdownEndMs = start.monotonicMs + static_cast<std::int64_t>(started.plan.seconds) * 1000;
    // Without a notice, or without an icon to carry it, the window is the warning whatever the option says.
    if (!started.noticeShown || !m_view.TrayIcon().IsTrayAvailable() || m_settings.IsOn(Setting::ShowCountdown)) {
        ShowCountdownWindow();
    }
}

void CVelquistDlg::SetShutdownTimer(int periodMs)
{
    m_view.SetTimer(kShutdownTimer, periodMs);
}

void CVelquistDlg::KillShutdownTimer()
{
    m_view.KillTimer(kShutdownTimer);
}

void CVelquistDlg::SetStatus(const std::string& text)
{
    m_strStatus = text;
    UpdateData();
}

void CVelquistDlg::ShowWindow(bool foreground)
{
    m_view.ShowWindow(foreground ? WindowShow::ShowForeground : WindowShow::Show);
}

void CVelquistDlg::StopTimer()
{
    OnStopTimer();
}

// The status is written after EndSchedule and stamped with the current time.
void CVelquistDlg::ScheduleDone()
{
    EndSchedule();
    m_strStatus = DoneStatus(m_shutdown.Action(), m_services.clock.Now());
    UpdateData();
}

// Narrower than m_bTimerRunning: once the power-off is pending or requested, there is nothing left
// that a command could cancel or postpone.
bool CVelquistDlg::HasSchedule() const
{
    return m_bTimerRunning && !m_shutdown.PowerOffPending() && !m_shutdown.Requested();
}

void CVelquistDlg::HideToTray()
{
    // Without a notification area nothing would bring a hidden window back: minimise it instead, or leave it on
    // screen where the program could not tell it minimised from shown.
    if (m_view.TrayIcon().IsTrayAvailable()) {
        m_view.ShowWindow(WindowShow::Hide);
    } else if (m_view.CanMinimize()) {
        m_view.ShowWindow(WindowShow::Minimize);
    }
}

// Hides the window only where a tray icon can bring it back; otherwise it is left as it is.
void CVelquistDlg::OnMinimize()
{
    if (m_view.TrayIcon().IsTrayAvailable()) {
        m_view.ShowWindow(WindowShow::Hide);
    }
}

// The closing flag is set before the update is cancelled, so that an outcome reported during the
// cancel is ignored by OnUpdateOutcome.
void CVelquistDlg::OnClose()
{
    // Closing ends the update's work too, so that the program ends at once.
    m_bClosing = true;
    if (m_update) {
        m_update->Cancel();
    }
    if (m_bTimerRunning) {
        m_view.KillTimer(kScheduleTimer);
        m_bTimerRunning = false;
    }
    // A countdown ends with the window: no power-off after a close.
    EndCountdown();
    // Comes before the icon is removed, because EndWatch may still put the plain title back on it.
    EndWatch();
    m_shutdown.RemoveTrayIcon();
}

void CVelquistDlg::OnHelpDocument()
{
    // Either way something is said on screen: a click that shows nothing looks like a program that hangs.
    if (!m_services.help.HaveViewer() && !m_services.help.HaveBrowser()) {
        m_boxes.AppMessage(std::string(kNoHelpProgramText));
        return;
    }
    const std::string topic = HelpTopicPath(m_services.files.ProgramPath());
    if (!m_view.DisplayHelpTopic(topic)) {
        // If the topic cannot be split, the message names the whole topic in place of the file.
        const auto parts = SplitHelpTopic(topic);
        m_boxes.AppMessage(HelpNotShownText(parts ? parts->file : topic));
    }
}

void CVelquistDlg::OnDonate()
{
    m_view.OpenShellTarget(DonationPage());
}

void CVelquistDlg::OnBugReport()
{
    m_view.OpenShellTarget(BugReportTarget());
}

void CVelquistDlg::OnFeatureRequest()
{
    m_view.OpenShellTarget(FeatureRequestTarget());
}

void CVelquistDlg::OnAbout()
{
    std::string versionText;
    GetProgramVersionText(versionText);
    m_view.RunAbout(AboutVersionLine(versionText));
}

void CVelquistDlg::OnOptions()
{
    m_options.DoModal();
}

} // namespace velquist
