#include "CVelquistDlg.h"

#include "HelpTargets.h"
#include "Schedule.h"
#include "VelquistConfig.h"
#include "ports/IClock.h"
#include "ports/IFileSystem.h"
#include "ports/Services.h"
#include "views/IMessageBox.h"
#include "views/ITrayIcon.h"

#include <utility>

namespace velquist {

CVelquistDlg::CVelquistDlg(const CServices& services, CSettings& settings, IMainWindowView& view, IMessageBox& boxes,
                           std::unique_ptr<IUpdateCheck> update)
    : m_services(services), m_view(view), m_boxes(boxes), m_update(std::move(update)),
      m_options(view.OptionsView(), settings, boxes),
      m_shutdown(*this, view.TrayIcon(), settings, services.powerOff, boxes, config::kAppTitle)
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
    m_shutdown.AddTrayIcon();
    m_strStatus = kInitialStatus;
    UpdateData();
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
}

std::time_t CVelquistDlg::ChosenMomentFromPickers() const
{
    return ChosenMoment(m_view.DatePickerDate(), m_view.TimePickerValue().value_or(0));
}

void CVelquistDlg::OnStartTimer()
{
    switch (CheckStart(ChosenMomentFromPickers(), m_view.DatePickerDate(), m_services.clock.Now())) {
    case StartCheck::DateRefused:
        m_boxes.Show("Error,  date chosen is earlier than the current date,", "Incorrect Date", MbButtons::Ok,
                     MbIcon::Error);
        return;
    case StartCheck::TimeRefused:
        m_boxes.Show("Error,  time chosen is earlier than the current time,", "Incorrect Time", MbButtons::Ok,
                     MbIcon::Error);
        return;
    case StartCheck::Accepted:
        break;
    }
    m_view.SetTimer(kScheduleTimer, kScheduleTimerMs);
    m_bTimerRunning = true;
    EnableSchedule(false);
    m_strStatus = kScheduledStatus;
    UpdateData();
    HideToTray();
}

void CVelquistDlg::OnStopTimer()
{
    if (!m_bTimerRunning) {
        return;
    }
    m_view.KillTimer(kShutdownTimer);
    m_view.KillTimer(kScheduleTimer);
    m_shutdown.WithdrawNotice();
    m_bTimerRunning = false;
    EnableSchedule(true);
    m_strStatus = kStoppedStatus;
    UpdateData();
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
