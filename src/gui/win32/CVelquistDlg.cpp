/*
 * Turns the two pickers into a running shutdown schedule, driven by window timers on the message
 * thread. The pickers are the schedule's only store: Start checks and disables them, and each
 * schedule tick reads them again. When the moment arrives, control passes to m_shutdown, which
 * works the countdown timer, the status line and the window through the IShutdownWindow overrides.
 * A one-off timer looks for an update soon after opening. The tray icon and m_shutdown exist from
 * OnInitDialog to OnNcDestroy, and each way of closing goes through OnClose before EndDialog.
 */
#include "CVelquistDlg.h"

#include "CAboutDlg.h"
#include "CUpdateProgressDlg.h"
#include "ShellTargets.h"
#include "VelquistConfig.h"
#include "platform/windows/WinText.h"
#include "ports/IFileSystem.h"
#include "ports/IMessageBox.h"
#include "ports/INetworkState.h"
#include "resource.h"
#include "scheduler/HelpTargets.h"
#include "settings/Version.h"

#include <chrono>
#include <commctrl.h>
#include <ctime>

namespace velquist {

namespace {

bool ToLocalTime(std::time_t value, std::tm& fields)
{
    // On failure the fields must not be used; both callers then leave their picker as it was.
    const auto wide = static_cast<__time64_t>(value);
    return _localtime64_s(&fields, &wide) == 0;
}

} // namespace

// Without a clock the window uses its own m_systemClock. A clock passed in must outlive the
// window, since only its address is kept.
CVelquistDlg::CVelquistDlg(const IClock* clock)
    : CDialog(IDD_VELQUIST_DIALOG), m_pClock(clock != nullptr ? clock : &m_systemClock)
{
    // Loaded without LR_SHARED, both icons belong to this object, and the destructor has to
    // destroy them.
    m_hIcon = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon
        = static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
}

CVelquistDlg::~CVelquistDlg()
{
    // A retrieval that a cancelled progress dialog left behind ends at its next step; what it asks of this
    // thread meanwhile is served here, so that neither waits for the other.
    m_update.RequestCancel();
    // The wait has no overall limit, because m_update is destroyed right after this body and must
    // outlive its worker.
    while (!m_update.WaitForWorker(std::chrono::milliseconds(20))) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (m_hIcon != nullptr) {
        ::DestroyIcon(m_hIcon);
    }
    if (m_hSmallIcon != nullptr) {
        ::DestroyIcon(m_hSmallIcon);
    }
}

BOOL CVelquistDlg::OnInitDialog()
{
    HWND window = GetHwnd();
    if (HMENU systemMenu = ::GetSystemMenu(window, FALSE); systemMenu != nullptr) {
        wchar_t about[128] = {};
        if (::LoadStringW(Instance(), IDS_ABOUTBOX, about, 128) > 0) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    ::SetWindowTextW(window, Widen(config::kAppTitle).c_str());
    ::SetTimer(window, kUpdateTimer, 200, nullptr);

    // The time picker keeps a whole date and time; the user's edits change its time of day only.
    const std::time_t now = m_pClock->Now();
    std::tm today {};
    if (ToLocalTime(now, today)) {
        // Only the date is filled in; the time of day comes from the other picker.
        SYSTEMTIME date {};
        date.wYear = static_cast<WORD>(today.tm_year + 1900);
        date.wMonth = static_cast<WORD>(today.tm_mon + 1);
        date.wDay = static_cast<WORD>(today.tm_mday);
        ::SendDlgItemMessageW(window, IDC_DATE_PICKER, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    }
    // Proposes a time one minute ahead: a window opened at 14:05:30 shows 14:06:30.
    SetTimePickerValue(now + 60);
    EnableItem(IDC_TIME_PICKER, true);
    EnableItem(IDC_DATE_PICKER, true);

    m_tray = std::make_unique<CWin32TrayIcon>(window, m_hSmallIcon);
    // IShutdownWindow is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not make it from *this.
    IShutdownWindow& view = *this;
    m_shutdown = std::make_unique<CShutdownWarning>(view, *m_tray, config::kAppTitle);
    m_shutdown->AddTrayIcon();

    m_strStatus = "Choose the shutdown date and time then click 'Start Timer'";
    UpdateData();
    return TRUE;
}

void CVelquistDlg::OnNcDestroy()
{
    // m_shutdown was built on *m_tray, so it goes first.
    m_shutdown.reset();
    m_tray.reset();
}

INT_PTR CVelquistDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tray icon sees each message first; what it handles never reaches the switch below.
    if (m_tray && m_tray->HandleMessage(message, wParam, lParam)) {
        return TRUE;
    }
    switch (message) {
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_CLOSE:
        OnClose();
        EndDialog(IDCANCEL);
        return TRUE;
    case WM_SYSCOMMAND:
        // TRUE keeps the system from carrying out the command as well; without it a window just
        // hidden to the tray would also be minimised.
        if (OnSysCommand(wParam)) {
            SetResult(0);
            return TRUE;
        }
        return FALSE;
    case WM_QUERYDRAGICON:
        // This is one of the few messages whose answer a dialog procedure returns directly instead
        // of through the message result.
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_NOTIFY:
        // A change of either picker takes effect at the next start check or tick.
        if (reinterpret_cast<const NMHDR*>(lParam)->code == DTN_DATETIMECHANGE) {
            SetResult(0);
            return TRUE;
        }
        return FALSE;
    default:
        return CDialog::OnMessage(message, wParam, lParam);
    }
}

void CVelquistDlg::OnCommand(int id, int code, HWND control)
{
    switch (id) {
    case IDC_START_TIMER:
        if (code == BN_CLICKED) {
            OnStartTimer();
        }
        break;
    case IDC_STOP_TIMER:
        if (code == BN_CLICKED) {
            OnStopTimer();
        }
        break;
    case ID_HELP_DOCUMENT:
        DisplayHelpTopic(HelpTopicPath(ProgramPath()));
        break;
    case ID_HELP_DONATE:
        OpenShellTarget(GetHwnd(), DonationPage());
        break;
    case ID_HELP_BUG_REPORT:
        OpenShellTarget(GetHwnd(), BugReportTarget());
        break;
    case ID_HELP_FEATURE_REQUEST:
        OpenShellTarget(GetHwnd(), FeatureRequestTarget());
        break;
    case ID_HELP_ABOUT:
        OnAbout();
        break;
    case ID_TOOLS_OPTIONS:
        OnOptions();
        break;
    default:
        CDialog::OnCommand(id, code, control);
        break;
    }
}

// Enter and Escape end the program as the close box does, the tray icon and the timers with it.
void CVelquistDlg::OnOK()
{
    OnClose();
    EndDialog(IDOK);
}

void CVelquistDlg::OnCancel()
{
    OnClose();
    EndDialog(IDCANCEL);
}

bool CVelquistDlg::OnSysCommand(WPARAM id)
{
    // The low four bits of a system command are the system's own.
    const WPARAM command = id & 0xFFF0;
    // SC_MINIMIZE is 0xF020, and the system may deliver it as, say, 0xF022; the mask above brings
    // that back to 0xF020.
    if (command == SC_MINIMIZE) {
        if (!m_tray || !m_tray->IsTrayAvailable()) {
            return false; // nothing would bring a hidden window back: minimise as usual
        }
        ::ShowWindow(GetHwnd(), SW_HIDE);
        return true;
    }
    // The mask applies to this id too, so IDM_ABOUTBOX must have its low four bits clear or the
    // menu entry would never match.
    if (command == IDM_ABOUTBOX) {
        OnAbout();
        return true;
    }
    return false;
}

void CVelquistDlg::UpdateData()
{
    SetItemText(IDC_STATUS, m_strStatus);
}

// Reads the whole date and time held by the picker and converts it from local time. An unreadable
// picker and a failed conversion both give 0.
std::time_t CVelquistDlg::TimePickerValue() const
{
    SYSTEMTIME value {};
    if (::SendDlgItemMessageW(GetHwnd(), IDC_TIME_PICKER, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value))
        != GDT_VALID) {
        return 0;
    }
    std::tm fields {};
    // The tm fields count years from 1900 and months from 0, so March 2024 becomes year 124 and
    // month 2. SetTimePickerValue makes the opposite shift.
    fields.tm_year = value.wYear - 1900;
    fields.tm_mon = value.wMonth - 1;
    fields.tm_mday = value.wDay;
    fields.tm_hour = value.wHour;
    fields.tm_min = value.wMinute;
    fields.tm_sec = value.wSecond;
    // A negative value lets mktime work out whether daylight saving applies at that moment; a
    // fixed 0 or 1 could move the result by an hour.
    fields.tm_isdst = -1;
    const std::time_t result = std::mktime(&fields);
    return result == static_cast<std::time_t>(-1) ? 0 : result;
}

CivilDate CVelquistDlg::DatePickerValue() const
{
    SYSTEMTIME value {};
    if (::SendDlgItemMessageW(GetHwnd(), IDC_DATE_PICKER, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value))
        != GDT_VALID) {
        // The local date of time value 0 matches the 0 that TimePickerValue returns for an
        // unreadable picker.
        return LocalDate(0);
    }
    return {value.wYear, value.wMonth, value.wDay};
}

void CVelquistDlg::SetTimePickerValue(std::time_t value)
{
    std::tm fields {};
    if (!ToLocalTime(value, fields)) {
        return;
    }
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(fields.tm_year + 1900);
    time.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    time.wDay = static_cast<WORD>(fields.tm_mday);
    time.wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    time.wHour = static_cast<WORD>(fields.tm_hour);
    time.wMinute = static_cast<WORD>(fields.tm_min);
    time.wSecond = static_cast<WORD>(fields.tm_sec);
    ::SendDlgItemMessageW(GetHwnd(), IDC_TIME_PICKER, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

std::time_t CVelquistDlg::ChosenMomentFromPickers() const
{
    return ChosenMoment(DatePickerValue(), TimePickerValue());
}

// Checks the pickers against the clock and, if they are accepted, starts the schedule timer,
// switches the controls over and hides the window. A refusal returns before anything has changed,
// so the user can correct the pickers and try again.
void CVelquistDlg::OnStartTimer()
{
    const CivilDate date = DatePickerValue();
    switch (CheckStart(ChosenMomentFromPickers(), date, m_pClock->Now())) {
    case StartCheck::DateRefused:
        MessageBoxes().Show("Error,  date chosen is earlier than the current date,", "Incorrect Date", MbButtons::Ok,
                            MbIcon::Error);
        return;
    case StartCheck::TimeRefused:
        MessageBoxes().Show("Error,  time chosen is earlier than the current time,", "Incorrect Time", MbButtons::Ok,
                            MbIcon::Error);
        return;
    case StartCheck::Accepted:
        break;
    }
    ::SetTimer(GetHwnd(), kScheduleTimer, 10000, nullptr);
    m_bTimerRunning = true;
    // The pickers stay disabled while the schedule runs because each tick reads them; an edit
    // would otherwise move the shutdown without passing CheckStart.
    EnableItem(IDC_TIME_PICKER, false);
    EnableItem(IDC_DATE_PICKER, false);
    EnableItem(IDC_START_TIMER, false);
    EnableItem(IDC_STOP_TIMER, true);
    m_strStatus = "Shutdown scheduled for specified time.";
    UpdateData();
    HideToTray();
}

// Serves both the Stop button and the countdown, which arrives through StopTimer. It ends
// whichever of the two timers is active and gives the pickers back to the user; when nothing runs,
// the status line keeps its text.
void CVelquistDlg::OnStopTimer()
{
    if (!m_bTimerRunning) {
        return;
    }
    ::KillTimer(GetHwnd(), kShutdownTimer);
    ::KillTimer(GetHwnd(), kScheduleTimer);
    m_bTimerRunning = false;
    EnableItem(IDC_TIME_PICKER, true);
    EnableItem(IDC_DATE_PICKER, true);
    EnableItem(IDC_START_TIMER, true);
    EnableItem(IDC_STOP_TIMER, false);
    m_strStatus = "Shutdown timer stopped as requested.";
    UpdateData();
}

void CVelquistDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kUpdateTimer:
        OnUpdateTimer();
        break;
    case kScheduleTimer:
        // The question is asked once per tick, so a moment that has arrived is noticed up to about
        // ten seconds late.
        if (HasArrived(ChosenMomentFromPickers(), DatePickerValue(), m_pClock->Now())) {
            ::KillTimer(GetHwnd(), kScheduleTimer);
            // The schedule timer is already stopped, so later ticks cannot start the warning
            // again. m_bTimerRunning stays true on purpose: OnStopTimer would otherwise return
            // early and leave the countdown timer alive.
            m_shutdown->StartShutdownWarning();
        }
        break;
    case kShutdownTimer:
        m_shutdown->OnShutdownTimer();
        break;
    default:
        break;
    }
}

void CVelquistDlg::OnUpdateTimer()
{
    ::KillTimer(GetHwnd(), kUpdateTimer); // once per run
    // The timer has to be stopped before the work below: the message boxes and the progress dialog
    // pump messages, and a tick every 200 ms would start further checks inside this one.
    std::string version;
    GetProgramVersionText(version);
    m_update.SetUrlDescriptors(VersionIntegerText(version));
    if (!NetworkState().IsConnected()) {
        return;
    }
    if (m_update.CheckForUpdate() == 1) {
        RunUpdateDialog();
    }
}

void CVelquistDlg::RunUpdateDialog()
{
    // The services are optional; without them m_update keeps what it already has.
    if (m_retrievalServices) {
        m_update.SetRetrievalServices(*m_retrievalServices);
    }
    {
        CUpdateProgressDlg progress(m_update);
        m_update.SetProgressView(progress.View());
        // The retrieval's own start-up step runs when the progress dialog initialises, so the view
        // must be set before DoModal.
        progress.SetInitHandler([this] { return m_update.OnInitDialog(); });
        // A main window hidden in the tray is not used as the owner; the progress dialog then
        // stands on its own.
        progress.DoModal(::IsWindowVisible(GetHwnd()) ? GetHwnd() : nullptr);
    }
    // A cancel counts only if the worker did not close the dialog itself. If it did, the worker's
    // result decides below, even when a cancel was also requested.
    if (!m_update.WorkerClosedDialog() && m_update.CancelRequested()) {
        MessageBoxes().Show("The download of the update was cancelled. Nothing was installed or saved.", std::string(),
                            MbButtons::Ok, MbIcon::Information);
        return;
    }
    switch (m_update.m_result.load()) {
    // The close is posted, not sent, so this timer handler returns before WM_CLOSE ends the
    // dialog.
    case 1:
        ::PostMessageW(GetHwnd(), WM_CLOSE, 0, 0);
        break;
    case 2:
        MessageBoxes().Show("The file was not saved.  Cancel was chosen or an error occurred", std::string(),
                            MbButtons::Ok, MbIcon::None);
        break;
    default:
        break;
    }
}

void CVelquistDlg::SetShutdownTimer(int periodMs)
{
    ::SetTimer(GetHwnd(), kShutdownTimer, static_cast<UINT>(periodMs), nullptr);
}

void CVelquistDlg::KillShutdownTimer()
{
    ::KillTimer(GetHwnd(), kShutdownTimer);
}

void CVelquistDlg::SetStatus(const std::string& text)
{
    m_strStatus = text;
    UpdateData();
}

void CVelquistDlg::ShowWindow(bool foreground)
{
    // SW_SHOW alone leaves a minimised window minimised, hence the restore first. When foreground
    // is false, a minimised window stays so and no foreground request is made.
    HWND window = GetHwnd();
    if (foreground && ::IsIconic(window)) {
        ::ShowWindow(window, SW_RESTORE);
    }
    ::ShowWindow(window, SW_SHOW);
    if (foreground) {
        ::SetForegroundWindow(window);
    }
}

void CVelquistDlg::StopTimer()
{
    OnStopTimer();
}

void CVelquistDlg::HideToTray()
{
    // Without a notification area nothing would bring a hidden window back: minimise it instead.
    ::ShowWindow(GetHwnd(), m_tray && m_tray->IsTrayAvailable() ? SW_HIDE : SW_MINIMIZE);
}

// Stops both schedule timers and takes the tray icon away, but leaves ending the dialog to the
// caller. The controls are not reset as in OnStopTimer, since the window is about to go.
void CVelquistDlg::OnClose()
{
    if (m_bTimerRunning) {
        ::KillTimer(GetHwnd(), kScheduleTimer);
        m_bTimerRunning = false;
    }
    // A countdown ends with the window: no power-off after a close.
    ::KillTimer(GetHwnd(), kShutdownTimer);
    // The pointer is empty before OnInitDialog has built it and after OnNcDestroy has dropped it.
    if (m_shutdown) {
        m_shutdown->RemoveTrayIcon();
    }
}

void CVelquistDlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal(GetHwnd());
}

void CVelquistDlg::OnOptions()
{
    // Unlike the About box, this dialog is a member, so one object serves each opening.
    m_options.DoModal(GetHwnd());
}

} // namespace velquist
