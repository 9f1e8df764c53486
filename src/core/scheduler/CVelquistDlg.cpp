#include "CVelquistDlg.h"

#include "ActionTexts.h"
#include "HelpTargets.h"
#include "Schedule.h"
#include "VelquistConfig.h"
#include "ports/IClock.h"
#include "ports/IFileSystem.h"
#include "ports/IPowerOff.h"
#include "ports/Services.h"
#include "scheduler/CommandLine.h"
#include "settings/CSettings.h"
#include "views/IActionView.h"
#include "views/IMessageBox.h"
#include "views/ITrayIcon.h"

#include <utility>

namespace velquist {

namespace {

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

CVelquistDlg::~CVelquistDlg()
{
    if (m_update) {
        m_update->Cancel();
    }
}

int CVelquistDlg::DoModal()
{
    return m_view.RunModal(*this);
}

void CVelquistDlg::OnInitDialog()
{
    m_view.SetCaption(config::kAppTitle);
    m_view.SetTimer(kUpdateTimer, kUpdateTimerMs);
    const std::time_t now = m_services.clock.Now();
    m_view.SetDatePickerValue(now);
    m_view.SetTimePickerValue(now + 60);
    m_view.EnableControl(MainControl::TimePicker, true);
    m_view.EnableControl(MainControl::DatePicker, true);
    const PowerAction action = m_settings.Action();
    m_shutdown.SetAction(action);
    m_view.ActionView().SelectAction(action);
    m_shutdown.AddTrayIcon();
    m_strStatus = InitialStatus(action);
    UpdateData();
    std::weak_ptr<CVelquistDlg*> self = m_self;
    m_services.powerOff.QueryAvailability([self](PowerAction which, const ActionAvailability& availability) {
        if (const auto alive = self.lock()) {
            (*alive)->OnAvailability(which, availability);
        }
    });
    if (m_initialCommand) {
        const InstanceReply reply = OnCommand(*std::exchange(m_initialCommand, std::nullopt));
        if (m_reportInitial) {
            m_reportInitial(reply);
        }
    }
}

void CVelquistDlg::SetInitialCommand(const InstanceCommand& command, std::function<void(const InstanceReply&)> report)
{
    m_initialCommand = command;
    m_reportInitial = std::move(report);
}

void CVelquistDlg::OnAvailability(PowerAction action, const ActionAvailability& availability)
{
    m_availability[static_cast<std::size_t>(action)] = availability;
    m_view.ActionView().SetActionAvailable(action, availability.available, availability.reason);
    // A remembered choice the system cannot carry out gives way to Power off, without forgetting it.
    if (!availability.available && !m_bTimerRunning && m_shutdown.Action() == action) {
        m_shutdown.SetAction(PowerAction::PowerOff);
        m_view.ActionView().SelectAction(PowerAction::PowerOff);
        if (m_strStatus == InitialStatus(action)) {
            m_strStatus = InitialStatus(PowerAction::PowerOff);
            UpdateData();
        }
    }
}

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
    return ChosenMoment(m_view.DatePickerDate(), m_view.TimePickerValue().value_or(0));
}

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

void CVelquistDlg::BeginSchedule()
{
    m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
    m_bTimerRunning = true;
    m_bCountingDown = false;
    EnableSchedule(false);
    m_strStatus = ScheduledStatus(m_shutdown.Action());
    UpdateData();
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

void CVelquistDlg::EndSchedule()
{
    m_view.KillTimer(kShutdownTimer);
    m_view.KillTimer(kScheduleTimer);
    m_shutdown.WithdrawNotice();
    m_bTimerRunning = false;
    m_bCountingDown = false;
    EnableSchedule(true);
}

InstanceReply CVelquistDlg::OnCommand(const InstanceCommand& command)
{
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
        OnStopTimer();
        return ReplyLine(0, m_strStatus);
    case InstanceCommand::Kind::Postpone:
        return Postpone(command.seconds);
    case InstanceCommand::Kind::Status:
        return StatusReply();
    }
    return ReplyLine(2, {});
}

InstanceReply CVelquistDlg::StartFromCommand(const InstanceCommand& command)
{
    const PowerAction action = command.action.value_or(m_view.ActionView().SelectedAction());
    const ActionAvailability& availability = m_availability[static_cast<std::size_t>(action)];
    if (!availability.available) {
        return ReplyLine(2, std::string(ActionLabel(action)) + " is not available: " + availability.reason);
    }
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
    m_view.SetDatePickerValue(moment);
    m_view.SetTimePickerValue(moment);
    m_view.ActionView().SelectAction(action);
    m_shutdown.SetAction(action);
    BeginSchedule();
    return ReplyLine(0, StatusLine(action, ChosenMomentFromPickers(), m_services.clock.Now()));
}

InstanceReply CVelquistDlg::Postpone(int seconds)
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    const std::time_t moment = ChosenMomentFromPickers() + seconds;
    // A countdown under way ends; the schedule waits for the new moment.
    m_view.KillTimer(kShutdownTimer);
    m_bCountingDown = false;
    m_view.SetDatePickerValue(moment);
    m_view.SetTimePickerValue(moment);
    m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
    m_strStatus = PostponedStatus(m_shutdown.Action(), ChosenMomentFromPickers());
    UpdateData();
    return ReplyLine(0, m_strStatus);
}

InstanceReply CVelquistDlg::StatusReply() const
{
    if (!HasSchedule()) {
        return ReplyLine(1, kNoSchedule);
    }
    const std::time_t moment = ChosenMomentFromPickers();
    InstanceReply reply = ReplyLine(0, StatusLine(m_shutdown.Action(), moment, m_services.clock.Now()));
    if (m_bCountingDown) {
        reply.text += " " + m_strStatus;
    }
    reply.scheduled = true;
    reply.action = m_shutdown.Action();
    reply.moment = moment;
    return reply;
}

void CVelquistDlg::OnTimer(int id)
{
    switch (id) {
    case kUpdateTimer:
        OnUpdateTimer();
        break;
    case kScheduleTimer:
        if (HasArrived(ChosenMomentFromPickers(), m_view.DatePickerDate(), m_services.clock.Now())) {
            m_view.KillTimer(kScheduleTimer);
            StartShutdownWarning();
        }
        break;
    case kShutdownTimer:
        m_shutdown.OnShutdownTimer();
        break;
    default:
        break;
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

void CVelquistDlg::StartShutdownWarning()
{
    m_bCountingDown = true;
    m_shutdown.StartShutdownWarning();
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

void CVelquistDlg::ScheduleDone()
{
    EndSchedule();
    m_strStatus = DoneStatus(m_shutdown.Action(), m_services.clock.Now());
    UpdateData();
}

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

void CVelquistDlg::OnMinimize()
{
    if (m_view.TrayIcon().IsTrayAvailable()) {
        m_view.ShowWindow(WindowShow::Hide);
    }
}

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
    m_view.KillTimer(kShutdownTimer);
    m_shutdown.RemoveTrayIcon();
}

void CVelquistDlg::OnHelpDocument()
{
    m_view.DisplayHelpTopic(HelpTopicPath(m_services.files.ProgramPath()));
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
    m_view.RunAbout();
}

void CVelquistDlg::OnOptions()
{
    m_options.DoModal();
}

} // namespace velquist
