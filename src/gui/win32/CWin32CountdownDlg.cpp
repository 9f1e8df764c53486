/*
 * Shows the shutdown countdown and turns its buttons, keys and menu into calls to three handlers.
 * The window is created on the first ShowCountdown and destroyed by HideCountdown, so a null
 * handle means that no countdown is up, and a later show creates it afresh. Button clicks, Escape
 * and the postpone menu's choices all arrive in OnCommand. A handler may hide the window while it
 * runs, so code that calls one returns straight afterwards.
 */
#include "CWin32CountdownDlg.h"

#include "platform/windows/WinText.h"
#include "resource.h"

#include <commctrl.h>
#include <utility>

namespace velquist {

namespace {

// The main window's modal loop hands keys to its own dialog only: Escape on a button of this modeless one is
// turned into its Cancel here.
LRESULT CALLBACK EscapeIsCancel(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The command is posted so that the button's own procedure has returned before the abort
    // handler can destroy the window.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        ::PostMessageW(::GetParent(window), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

CWin32CountdownDlg::CWin32CountdownDlg(std::function<HWND()> owner, Handlers handlers)
    : CDialog(IDD_COUNTDOWN), m_owner(std::move(owner)), m_handlers(std::move(handlers))
{
}

CWin32CountdownDlg::~CWin32CountdownDlg()
{
    // The window must not outlive the object that answers its messages.
    HideCountdown();
}

// Also refreshes a window that is already up. The position is set before the window is shown, so
// it does not appear in one place and jump to another.
void CWin32CountdownDlg::ShowCountdown(const CountdownLabels& labels, const std::string& text)
{
    // The copy is kept because ShowPostponeMenu needs the choices later, when the caller's labels
    // may be gone.
    m_labels = labels;
    if (GetHwnd() == nullptr) {
        if (Create(nullptr) == nullptr) {
            return;
        }
        for (const int id :
             {IDC_COUNTDOWN_ABORT, IDC_COUNTDOWN_POSTPONE, IDC_COUNTDOWN_POSTPONE_MENU, IDC_COUNTDOWN_POWER_NOW}) {
            ::SetWindowSubclass(GetDlgItem(id), &EscapeIsCancel, 1, 0);
        }
    }
    ::SetWindowTextW(GetHwnd(), Widen(labels.title).c_str());
    SetItemText(IDC_COUNTDOWN_ABORT, labels.abort);
    SetItemText(IDC_COUNTDOWN_POSTPONE, labels.postpone);
    SetItemText(IDC_COUNTDOWN_POWER_NOW, labels.powerNow);
    SetCountdownText(text);
    PlaceOnOwnerMonitor();
    ::SetWindowPos(GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CWin32CountdownDlg::SetCountdownText(const std::string& text)
{
    if (GetHwnd() != nullptr) {
        SetItemText(IDC_COUNTDOWN_TEXT, text);
    }
}

void CWin32CountdownDlg::HideCountdown()
{
    if (GetHwnd() != nullptr) {
        EndDialog(IDCANCEL); // destroys the modeless window
    }
}

bool CWin32CountdownDlg::IsCountdownShown() const
{
    return GetHwnd() != nullptr && ::IsWindowVisible(GetHwnd()) != FALSE;
}

INT_PTR CWin32CountdownDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the core ends the countdown: a close never leaves it running with nothing on screen.
    if (message == WM_CLOSE) {
        // Without an abort handler the close is still swallowed and the window stays.
        if (m_handlers.abort) {
            m_handlers.abort();
        }
        return TRUE;
    }
    return CDialog::OnMessage(message, wParam, lParam);
}

void CWin32CountdownDlg::OnCommand(int id, int code, HWND)
{
    // Button clicks and menu choices both carry code 0; other notifications, such as focus
    // changes, are dropped.
    if (code != BN_CLICKED && code != 0) {
        return;
    }
    // Each handler may hide (destroy) this window: nothing of it is touched afterwards.
    if ((id == IDC_COUNTDOWN_ABORT || id == IDCANCEL) && m_handlers.abort) {
        m_handlers.abort();
    } else if (id == IDC_COUNTDOWN_POSTPONE && m_handlers.postpone) {
        m_handlers.postpone(kDefaultPostponeMinutes);
    } else if (id == IDC_COUNTDOWN_POSTPONE_MENU) {
        ShowPostponeMenu();
    } else if (id == IDC_COUNTDOWN_POWER_NOW && m_handlers.powerNow) {
        m_handlers.powerNow();
    } else if (id > ID_POSTPONE_BASE && id <= ID_POSTPONE_BASE + 24 * 60 && m_handlers.postpone) {
        // The minutes are encoded in the command id: a choice of 30 arrives as ID_POSTPONE_BASE +
        // 30 and the handler gets 30. The range accepts 1 to 1440 minutes, which is one day.
        m_handlers.postpone(id - ID_POSTPONE_BASE);
    }
}

// Opens the choices below the Postpone button. The pick comes back to OnCommand as a WM_COMMAND
// after TrackPopupMenu has returned, and it carries only the id, so the menu can be destroyed at
// once.
void CWin32CountdownDlg::ShowPostponeMenu()
{
    HMENU menu = ::CreatePopupMenu();
    for (const CountdownLabels::Choice& choice : m_labels.postponeChoices) {
        ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(ID_POSTPONE_BASE + choice.minutes),
                      Widen(choice.text).c_str());
    }
    RECT button {};
    ::GetWindowRect(GetDlgItem(IDC_COUNTDOWN_POSTPONE), &button);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, button.left, button.bottom, 0, GetHwnd(), nullptr);
    ::DestroyMenu(menu);
}

// Centred near the top of the monitor that holds the main window, hidden or not.
void CWin32CountdownDlg::PlaceOnOwnerMonitor()
{
    // With no owner window, the monitor at the desktop's origin is used, which is the primary one.
    HWND owner = m_owner ? m_owner() : nullptr;
    HMONITOR monitor = owner != nullptr ? ::MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                                        : ::MonitorFromPoint(POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    // On failure the window keeps its position, and ShowCountdown still shows it.
    if (!::GetMonitorInfoW(monitor, &info)) {
        return;
    }
    RECT window {};
    ::GetWindowRect(GetHwnd(), &window);
    const LONG width = window.right - window.left;
    // The work area leaves out the taskbar. With an area of 1920 by 1040 at the origin and a
    // window 400 wide, left is (1920 - 400) / 2 = 760 and top is 1040 / 5 = 208; adding area.left
    // and area.top keeps this right on a second monitor.
    const RECT& area = info.rcWork;
    ::SetWindowPos(GetHwnd(), nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top) / 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace velquist
