/*
 * Joins the schedule session, the window's view and the update check. Window commands about the
 * schedule go on to m_session, which answers through the listener methods further down; these turn
 * its reports into calls on the view, the tray icon, the countdown and the message boxes.
 * OnInitDialog has to come before the rest, since it starts timer 0, fills the pickers and opens
 * the session; the first tick of timer 0 starts the update check. Closing sets m_bClosing, cancels
 * the check and closes the session, after which a late update outcome is ignored.
 */
#include "CVelquistDlg.h"

#include "HelpTargets.h"
#include "VelquistConfig.h"
#include "base/Texts.h"
#include "ports/IClock.h"
#include "ports/IFileSystem.h"
#include "ports/IHelpFiles.h"
#include "ports/Services.h"
#include "schedule/CAtMomentTrigger.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleTexts.h"
#include "settings/Version.h"
#include "views/IActionView.h"
#include "views/ICountdownView.h"
#include "views/IMessageBox.h"
#include "views/ITrayIcon.h"

#include <utility>

namespace velquist {

namespace {

// Translates the view's tray events into the session's own. The switch has no default label, so
// compilers can warn about an enumerator that is not handled; the return behind it covers a value
// outside the enumeration.
NoticeEvent ToNoticeEvent(TrayEvent event)
{
    switch (event) {
    case TrayEvent::IconLeftClick:
        return NoticeEvent::IconLeftClick;
    case TrayEvent::BalloonClick:
        return NoticeEvent::BalloonClick;
    case TrayEvent::BalloonClosed:
        return NoticeEvent::BalloonClosed;
    case TrayEvent::OtherIconClick:
        return NoticeEvent::OtherIconClick;
    case TrayEvent::BalloonFailed:
        return NoticeEvent::BalloonFailed;
    case TrayEvent::BalloonPostpone:
        return NoticeEvent::BalloonPostpone;
    }
    return NoticeEvent::OtherIconClick;
}

} // namespace

// The session gets this object as its listener while it is still being built. The listener methods
// work through m_services, m_view and m_boxes, which are declared before m_session and therefore
// bound first; keep that order.
CVelquistDlg::CVelquistDlg(const CServices& services, CSettings& settings, IMainWindowView& view, IMessageBox& boxes,
                           std::unique_ptr<IUpdateCheck> update)
    : m_services(services), m_view(view), m_boxes(boxes), m_update(std::move(update)),
      m_options(view.OptionsView(), settings, boxes), m_session(services, settings, *this, config::kAppTitle)
{
    m_view.TrayIcon().SetListener([this](TrayEvent event) { m_session.OnTrayEvent(ToNoticeEvent(event)); });
}

// Both the update check's callback and the tray listener capture this. Cancel stops the first from
// running later, and the empty listener replaces the second, because the view and its icon are not
// owned here and may live on.
CVelquistDlg::~CVelquistDlg()
{
    if (m_update) {
        m_update->Cancel();
    }
    m_view.TrayIcon().SetListener({});
}

int CVelquistDlg::DoModal()
{
    return m_view.RunModal(*this);
}

void CVelquistDlg::OnInitDialog()
{
    m_view.SetCaption(config::kAppTitle);
    // The update check waits for this timer's first tick, 200 ms on, so that initialisation does
    // not wait for it.
    m_view.SetTimer(kUpdateTimer, kUpdateTimerMs);
    const std::time_t now = m_services.clock.Now();
    // One minute ahead, with its date: in the last minute before midnight that is tomorrow.
    ShowMoment(now + 60);
    m_view.EnableControl(MainControl::TimePicker, true);
    m_view.EnableControl(MainControl::DatePicker, true);
    // Opened after the pickers have their default, so a moment the session shows from here on
    // replaces it.
    m_session.Open();
    if (m_initialCommand) {
        // The exchange empties m_initialCommand before the command runs, so it is carried out once
        // even if this method is entered again.
        const InstanceReply reply = OnCommand(*std::exchange(m_initialCommand, std::nullopt));
        if (m_reportInitial) {
            m_reportInitial(reply);
        }
    }
}

// Only stores the command, so it must be called before OnInitDialog, which consumes it. A second
// call before then replaces the first; report may be empty.
void CVelquistDlg::SetInitialCommand(const InstanceCommand& command, std::function<void(const InstanceReply&)> report)
{
    m_initialCommand = command;
    m_reportInitial = std::move(report);
}

// Only a Start without an action is changed, and on a copy: with Restart selected in the window it
// becomes a Start with Restart. Everything else reaches the session as it came.
InstanceReply CVelquistDlg::OnCommand(const InstanceCommand& command)
{
    if (command.kind != InstanceCommand::Kind::Start || command.action) {
        return m_session.OnCommand(command);
    }
    // The command line always names an action; a caller that does not (D-Bus Start with "") takes the window's.
    InstanceCommand withAction = command;
    withAction.action = m_view.ActionView().SelectedAction();
    return m_session.OnCommand(withAction);
}

void CVelquistDlg::OnActionChanged()
{
    m_session.ChooseAction(m_view.ActionView().SelectedAction());
}

std::time_t CVelquistDlg::ChosenMomentFromPickers() const
{
    // The fallback is the local clock time of time value 0: in a zone that was one hour ahead of
    // UTC then, an unreadable picker counts as 01:00.
    const ILocalTime& zone = m_services.localTime;
    // A time picker that cannot be read counts as the time value 0.
    return ChosenMoment(m_view.DatePickerDate(), m_view.TimePickerTime().value_or(LocalClock(0, zone)), zone);
}

void CVelquistDlg::OnStartTimer()
{
    const std::time_t moment = ChosenMomentFromPickers();
    // Both refusals return before the session is touched, so a refused start leaves the pickers
    // and the schedule as they were and the user can correct the entry.
    switch (CheckStart(moment, m_view.DatePickerDate(), m_services.clock.Now(), m_services.localTime)) {
    case StartCheck::DateRefused:
        m_boxes.Show(std::string(Text(TextId::StartDateRefused)), std::string(Text(TextId::StartDateCaption)),
                     MbButtons::Ok, MbIcon::Error);
        return;
    case StartCheck::TimeRefused:
        m_boxes.Show(std::string(Text(TextId::StartTimeRefused)), std::string(Text(TextId::StartTimeCaption)),
                     MbButtons::Ok, MbIcon::Error);
        return;
    case StartCheck::Accepted:
        break;
    }
    // The session takes over the trigger, which carries the moment fixed above; later changes to
    // the pickers do not reach it.
    m_session.Start(std::make_unique<CAtMomentTrigger>(moment), m_view.ActionView().SelectedAction());
}

void CVelquistDlg::OnTimer(int id)
{
    // Timer 0 belongs to the window; the other ids are the session's and must reach it, or its
    // schedule and countdown would get no ticks.
    if (id == kUpdateTimer) {
        OnUpdateTimer();
        return;
    }
    m_session.OnTimer(id);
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
    // OnClose sets this flag before it cancels the check, so an outcome that arrives while closing
    // neither opens a message box nor closes a second time.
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

void CVelquistDlg::OnMinimize()
{
    // Without a notification area nothing is done here; the fallback to minimising is in
    // HideWindow, which serves the session.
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
    m_session.Close();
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
        // The message names just the file when the topic splits into parts, otherwise the whole
        // topic.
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
    // The result is not needed: the dialog writes to the same CSettings object that the session
    // was given.
    m_options.DoModal();
}

void CVelquistDlg::SetTimer(int id, int periodMs)
{
    m_view.SetTimer(id, periodMs);
}

void CVelquistDlg::KillTimer(int id)
{
    m_view.KillTimer(id);
}

// Start and Stop are enabled in opposition, and the pickers and the action box are locked while a
// schedule runs, so the user cannot make the window show something other than what will happen.
void CVelquistDlg::OnStateChanged(bool running)
{
    const bool idle = !running;
    m_view.EnableControl(MainControl::TimePicker, idle);
    m_view.EnableControl(MainControl::DatePicker, idle);
    m_view.EnableControl(MainControl::StartButton, idle);
    m_view.EnableControl(MainControl::StopButton, !idle);
    m_view.ActionView().EnableActionBox(idle);
}

void CVelquistDlg::OnStatusText(const std::string& text)
{
    m_view.SetStatusText(text);
}

// Date and time come from one moment and one zone, the zone with which ChosenMomentFromPickers
// reads them back. Setting only one of them would go wrong for a moment past midnight.
void CVelquistDlg::ShowMoment(std::time_t moment)
{
    m_view.SetDatePickerDate(LocalDate(moment, m_services.localTime));
    m_view.SetTimePickerTime(LocalClock(moment, m_services.localTime));
}

void CVelquistDlg::ShowAction(PowerAction action)
{
    m_view.ActionView().SelectAction(action);
}

void CVelquistDlg::OnActionAvailability(PowerAction action, const ActionAvailability& availability)
{
    m_view.ActionView().SetActionAvailable(action, availability.available, availability.reason);
}

void CVelquistDlg::ShowWindow(bool foreground)
{
    m_view.ShowWindow(foreground ? WindowShow::ShowForeground : WindowShow::Show);
}

void CVelquistDlg::HideWindow()
{
    // Without a notification area nothing would bring a hidden window back: minimise it instead, or leave it on
    // screen where the program could not tell it minimised from shown.
    if (m_view.TrayIcon().IsTrayAvailable()) {
        m_view.ShowWindow(WindowShow::Hide);
    } else if (m_view.CanMinimize()) {
        m_view.ShowWindow(WindowShow::Minimize);
    }
}

void CVelquistDlg::ShowMessage(const std::string& text, const std::string& caption, MessageKind kind)
{
    m_boxes.Show(text, caption, MbButtons::Ok, kind == MessageKind::Error ? MbIcon::Error : MbIcon::Information);
}

bool CVelquistDlg::IsCountdownShown() const
{
    return m_view.CountdownView().IsCountdownShown();
}

void CVelquistDlg::ShowCountdown(PowerAction action, const std::string& text)
{
    ICountdownView& countdown = m_view.CountdownView();
    // The labels are set only when the countdown opens; later calls replace just the text and
    // ignore the action. To show another action's labels, HideCountdown has to come first.
    if (countdown.IsCountdownShown()) {
        countdown.SetCountdownText(text);
    } else {
        countdown.ShowCountdown(CountdownLabelsFor(action), text);
    }
}

void CVelquistDlg::HideCountdown()
{
    m_view.CountdownView().HideCountdown();
}

bool CVelquistDlg::HasNotificationArea() const
{
    return m_view.TrayIcon().IsTrayAvailable();
}

void CVelquistDlg::AddIcon(const std::string& tip)
{
    m_view.TrayIcon().AddTrayIcon(tip);
}

void CVelquistDlg::RemoveIcon()
{
    m_view.TrayIcon().RemoveTrayIcon();
}

void CVelquistDlg::SetIconTip(const std::string& tip)
{
    m_view.TrayIcon().SetTip(tip);
}

bool CVelquistDlg::ShowNotice(const std::string& title, const std::string& text, int timeoutMs)
{
    // Returns the tray icon's own answer. What the user then does with the balloon arrives
    // separately, through the listener set in the constructor.
    return m_view.TrayIcon().ShowTrayBalloon(title, text, timeoutMs);
}

void CVelquistDlg::WithdrawNotice()
{
    m_view.TrayIcon().CloseTrayBalloon();
}

void CVelquistDlg::SetNoticeAction(const std::string& label)
{
    m_view.TrayIcon().SetBalloonAction(label);
}

} // namespace velquist
