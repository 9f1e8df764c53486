/*
 * Runs the main dialog and stands between Windows messages and the IMainWindowCommands object
 * given to RunModal. Messages come in through OnMessage, which offers each one to the tray icon
 * first, and through OnCommand; what concerns the core goes on through Forward, which does nothing
 * outside a RunModal call. In the other direction the core calls the view methods, which act on
 * the controls directly. A show request made while OnInitDialog runs is kept and applied later by
 * a posted message. The run ends through EndModal, or through OnEnd when the close box or the end
 * of the session asks for it.
 */
#include "CWin32MainWindow.h"

#include "CAboutDlg.h"
#include "CUpdateProgressDlg.h"
#include "ShellTargets.h"
#include "platform/windows/WinText.h"
#include "resource.h"
#include "views/IMainWindowCommands.h"

#include <commctrl.h>
#include <functional>
#include <utility>

namespace velquist {

namespace {

// False when the picker reports no date or an error; value must not be used then.
bool ReadPicker(HWND dialog, int id, SYSTEMTIME& value)
{
    return ::SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value)) == GDT_VALID;
}

void WritePicker(HWND dialog, int id, const SYSTEMTIME& value)
{
    ::SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

// Loaded without LR_SHARED, so the caller owns the icon and has to destroy it, as the destructor
// of CWin32MainWindow does.
HICON LoadProgramIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(::LoadImageW(CDialog::Instance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                           ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), 0));
}

// The menu's texts from the text table: the popups by position, the commands by id.
void SetMenuTexts(HMENU menu)
{
    if (menu == nullptr) {
        return;
    }
    // MIIM_STRING alone changes the text and leaves the item's id, state and submenu as they are.
    // The menu keeps its own copy, so the local string may go out of scope.
    auto setText = [menu](UINT item, BOOL byPosition, TextId text) {
        std::wstring value = Widen(Text(text));
        MENUITEMINFOW info {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = value.data();
        ::SetMenuItemInfoW(menu, item, byPosition, &info);
    };
    // Popups have no command id, so the table must follow the order of the menu bar: its first
    // text goes to position 0, its second to position 1.
    UINT position = 0;
    for (const TextId popup : kMainMenuPopupTexts) {
        setText(position++, TRUE, popup);
    }
    for (const ControlText& command : kMainMenuTexts) {
        setText(static_cast<UINT>(command.id), FALSE, command.text);
    }
}

// The 0 at the end is reached only by a value outside the listed controls.
int ControlId(MainControl control)
{
    switch (control) {
    case MainControl::TimePicker:
        return IDC_TIME_PICKER;
    case MainControl::DatePicker:
        return IDC_DATE_PICKER;
    case MainControl::StartButton:
        return IDC_START_TIMER;
    case MainControl::StopButton:
        return IDC_STOP_TIMER;
    }
    return 0;
}

} // namespace

// Members are built in the order of their declaration, so m_hSmallIcon is loaded before m_tray
// receives it. No window exists yet: the lambdas ask for its handle when they are called, and the
// countdown's three answers look up the command object at that time too.
CWin32MainWindow::CWin32MainWindow(IHelpFiles& help, std::function<void()> onEnd)
    : CDialog(IDD_VELQUIST_DIALOG), m_help(help), m_onEnd(std::move(onEnd)),
      m_hIcon(LoadProgramIcon(SM_CXICON, SM_CYICON)), m_hSmallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)),
      m_tray(m_hSmallIcon), m_options([this] { return GetHwnd(); }),
      m_countdown([this] { return GetHwnd(); },
                  {[this] { Forward(&IMainWindowCommands::OnCountdownAbort); },
                   [this](int minutes) { Forward([minutes](IMainWindowCommands& d) { d.OnPostpone(minutes); }); },
                   [this] { Forward(&IMainWindowCommands::OnPowerOffNow); }})
{
}

// The icons go before m_tray is destroyed. That order holds because removing the tray icon needs
// only the window and the id, not the icon handle.
CWin32MainWindow::~CWin32MainWindow()
{
    if (m_hIcon != nullptr) {
        ::DestroyIcon(m_hIcon);
    }
    if (m_hSmallIcon != nullptr) {
        ::DestroyIcon(m_hSmallIcon);
    }
}

// std::invoke lets a caller pass either a plain member function pointer or a lambda that adds
// arguments, as OnPostpone and OnTimer need.
template<class Handler> void CWin32MainWindow::Forward(Handler handler)
{
    if (m_pDialog != nullptr) {
        std::invoke(handler, *m_pDialog);
    }
}

// The pointer is set before DoModal because OnInitDialog already forwards to it, and cleared
// afterwards so that late messages reach nobody. dialog must outlive the call.
int CWin32MainWindow::RunModal(IMainWindowCommands& dialog)
{
    m_pDialog = &dialog;
    const INT_PTR result = DoModal(nullptr);
    m_pDialog = nullptr;
    return static_cast<int>(result);
}

void CWin32MainWindow::EndModal()
{
    // Remembered as well as acted on, so that an end asked for during OnInitDialog is repeated
    // once the initialisation is done.
    m_bEndRequested = true;
    EndDialog(IDCANCEL); // also when hidden, so that the program ends
}

BOOL CWin32MainWindow::OnInitDialog()
{
    HWND window = GetHwnd();
    // With FALSE, Windows gives this window its own copy of the system menu, so the additions
    // affect no other window. An empty text adds neither the separator nor the item.
    if (HMENU systemMenu = ::GetSystemMenu(window, FALSE); systemMenu != nullptr) {
        if (const std::wstring about = Widen(Text(TextId::SystemMenuAbout)); !about.empty()) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }
    SetItemTexts(kMainWindowTexts);
    SetMenuTexts(::GetMenu(window));
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    // The tray icon must know its window before the core's OnInitDialog runs, as the core may add
    // the icon there.
    m_tray.Attach(window);
    m_actions.Attach(window);
    CenterOver(nullptr); // the work area of its screen, as the other dialogs open over their owner
    // While this is set, ShowWindow only records the request. It must be cleared before the posted
    // message arrives, or the request would be recorded again instead of applied.
    m_bInInit = true;
    Forward(&IMainWindowCommands::OnInitDialog);
    m_bInInit = false;
    if (m_initialShow) {
        // The dialog manager shows the window after this returns: the core's choice is made after that.
        ::PostMessageW(window, kApplyInitialShow, 0, 0);
    }
    if (m_bEndRequested) {
        EndDialog(IDCANCEL);
    }
    return TRUE;
}

// The icon is removed while the tray object still holds the window handle, since Windows finds the
// icon by window and id. Detaching first would leave nothing to find it by.
void CWin32MainWindow::OnNcDestroy()
{
    m_tray.RemoveTrayIcon();
    m_tray.Attach(nullptr);
}

INT_PTR CWin32MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The icon comes first because the taskbar's restart message gets its number at run time and
    // cannot be a case label below.
    if (m_tray.HandleMessage(message, wParam, lParam)) {
        return TRUE;
    }
    switch (message) {
    case WM_TIMER:
        Forward([id = static_cast<int>(wParam)](IMainWindowCommands& dialog) { dialog.OnTimer(id); });
        return TRUE;
    case kApplyInitialShow:
        // The request is emptied before it is applied. If the core asked several times during the
        // initialisation, only the last request is left here.
        if (m_initialShow) {
            ShowWindow(*std::exchange(m_initialShow, std::nullopt));
        }
        return TRUE;
    case WM_CLOSE:
        OnEnd();
        return TRUE;
    case WM_ENDSESSION:
        // FALSE means that the end of the session was called off, so the program goes on.
        if (wParam != FALSE) {
            OnEnd(); // the process may be ended as soon as this returns
        }
        SetResult(0);
        return TRUE;
    case WM_SYSCOMMAND:
        if (OnSysCommand(wParam)) {
            SetResult(0);
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM:
        if (m_actions.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) {
            SetResult(TRUE);
            return TRUE;
        }
        return FALSE;
    // One of the few messages whose answer a dialog procedure returns directly, so SetResult is
    // not used.
    case WM_QUERYDRAGICON:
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

// With a handler, ending is left to it entirely: neither OnClose nor the end of the modal loops
// happens here. Without one, the core hears of the close before the loops end.
void CWin32MainWindow::OnEnd()
{
    if (m_onEnd) {
        m_onEnd();
        return;
    }
    Forward(&IMainWindowCommands::OnClose);
    EndAllModalLoops();
}

// True when the command is dealt with and Windows must not act on it. For example, 0xF022 masked
// with 0xFFF0 gives 0xF020, which is SC_MINIMIZE. IDM_ABOUTBOX is compared after the same masking,
// so its own low four bits must be zero.
bool CWin32MainWindow::OnSysCommand(WPARAM id)
{
    // The low four bits of a system command are the system's own.
    const WPARAM command = id & 0xFFF0;
    if (command == SC_MINIMIZE) {
        Forward(&IMainWindowCommands::OnMinimize);
        // Still on screen: no icon can bring a hidden window back, so it is minimised as usual.
        return !::IsWindowVisible(GetHwnd());
    }
    if (command == IDM_ABOUTBOX) {
        Forward(&IMainWindowCommands::OnAbout);
        return true;
    }
    return false;
}

void CWin32MainWindow::OnCommand(int id, int code, HWND control)
{
    switch (id) {
    case IDC_START_TIMER:
        if (code == BN_CLICKED) {
            Forward(&IMainWindowCommands::OnStartTimer);
        }
        break;
    case IDC_STOP_TIMER:
        if (code == BN_CLICKED) {
            Forward(&IMainWindowCommands::OnStopTimer);
        }
        break;
    case IDC_ACTION:
        if (m_actions.OnNotify(code)) {
            Forward(&IMainWindowCommands::OnActionChanged);
        }
        break;
    // Menu commands are taken without looking at code, which tells notifications apart only for
    // controls.
    case ID_HELP_DOCUMENT:
        Forward(&IMainWindowCommands::OnHelpDocument);
        break;
    case ID_HELP_DONATE:
        Forward(&IMainWindowCommands::OnDonate);
        break;
    case ID_HELP_BUG_REPORT:
        Forward(&IMainWindowCommands::OnBugReport);
        break;
    case ID_HELP_FEATURE_REQUEST:
        Forward(&IMainWindowCommands::OnFeatureRequest);
        break;
    case ID_HELP_ABOUT:
        Forward(&IMainWindowCommands::OnAbout);
        break;
    case ID_TOOLS_OPTIONS:
        Forward(&IMainWindowCommands::OnOptions);
        break;
    default:
        // Enter (no button focused) and Escape end the run directly, as a dialog's OK and Cancel do.
        CDialog::OnCommand(id, code, control);
        break;
    }
}

void CWin32MainWindow::SetCaption(const std::string& caption)
{
    ::SetWindowTextW(GetHwnd(), Widen(caption).c_str());
}

void CWin32MainWindow::SetStatusText(const std::string& text)
{
    SetItemText(IDC_STATUS, text);
}

void CWin32MainWindow::EnableControl(MainControl control, bool enabled)
{
    EnableItem(ControlId(control), enabled);
}

// Nothing is returned when the picker has no valid time, so that the caller can tell this from
// midnight.
std::optional<ClockTime> CWin32MainWindow::TimePickerTime() const
{
    SYSTEMTIME value {};
    if (!ReadPicker(GetHwnd(), IDC_TIME_PICKER, value)) {
        return std::nullopt;
    }
    return ClockTime {value.wHour, value.wMinute, value.wSecond};
}

void CWin32MainWindow::SetTimePickerTime(const ClockTime& time)
{
    // The control holds a whole date and time; its date is kept and plays no part.
    SYSTEMTIME value {};
    // The present value is read first because the control refuses a SYSTEMTIME without a valid
    // date, which a zeroed one lacks.
    if (!ReadPicker(GetHwnd(), IDC_TIME_PICKER, value)) {
        return;
    }
    value.wHour = static_cast<WORD>(time.hour);
    value.wMinute = static_cast<WORD>(time.minute);
    value.wSecond = static_cast<WORD>(time.second);
    value.wMilliseconds = 0;
    WritePicker(GetHwnd(), IDC_TIME_PICKER, value);
}

// Unlike TimePickerTime, a failed read gives a default CivilDate and not an empty optional.
CivilDate CWin32MainWindow::DatePickerDate() const
{
    SYSTEMTIME value {};
    if (!ReadPicker(GetHwnd(), IDC_DATE_PICKER, value)) {
        return {};
    }
    return {value.wYear, value.wMonth, value.wDay};
}

void CWin32MainWindow::SetDatePickerDate(const CivilDate& date)
{
    // The day of the week is left to the control; a date it cannot show is refused and changes nothing.
    SYSTEMTIME value {};
    value.wYear = static_cast<WORD>(date.year);
    value.wMonth = static_cast<WORD>(date.month);
    value.wDay = static_cast<WORD>(date.day);
    WritePicker(GetHwnd(), IDC_DATE_PICKER, value);
}

// Setting an id that is already running replaces that timer. With no callback given, the ticks
// arrive as WM_TIMER in OnMessage, with the id in wParam.
void CWin32MainWindow::SetTimer(int id, int periodMs)
{
    ::SetTimer(GetHwnd(), static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
}

void CWin32MainWindow::KillTimer(int id)
{
    ::KillTimer(GetHwnd(), static_cast<UINT_PTR>(id));
}

void CWin32MainWindow::ShowWindow(WindowShow how)
{
    if (m_bInInit) {
        m_initialShow = how;
        return;
    }
    HWND window = GetHwnd();
    switch (how) {
    case WindowShow::Hide:
        ::ShowWindow(window, SW_HIDE);
        break;
    case WindowShow::Show:
        ::ShowWindow(window, SW_SHOW);
        break;
    case WindowShow::ShowForeground:
        // SW_SHOW leaves a minimised window minimised, so it is restored first.
        if (::IsIconic(window)) {
            ::ShowWindow(window, SW_RESTORE);
        }
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
        break;
    case WindowShow::Minimize:
        ::ShowWindow(window, SW_MINIMIZE);
        break;
    }
}

void CWin32MainWindow::RunAbout(const std::string& versionLine)
{
    CAboutDlg about(versionLine);
    about.DoModal(GetHwnd());
}

bool CWin32MainWindow::DisplayHelpTopic(const std::string& topicPath)
{
    // The HTML Help control reports nothing when it fails.
    velquist::DisplayHelpTopic(m_help, topicPath);
    return true;
}

// The namespace is spelled out because the plain name would find this method instead of the free
// function.
void CWin32MainWindow::OpenShellTarget(const std::string& target)
{
    velquist::OpenShellTarget(GetHwnd(), target);
}

// The progress window lives only as long as run does, so run must not keep the reference. A hidden
// main window is not used as its owner.
void CWin32MainWindow::RunUpdateProgress(const std::function<void(IProgressView&)>& run)
{
    CUpdateProgressDlg window(::IsWindowVisible(GetHwnd()) ? GetHwnd() : nullptr);
    run(window);
}

} // namespace velquist
