/*
 * Ties a dialog window to a C++ object. DoModal and Create pass the object's pointer as the
 * creation parameter; StaticDialogProc stores it in the window at WM_INITDIALOG and sends later
 * messages through OnMessage to the virtual handlers. The window handle is set only between
 * WM_INITDIALOG and WM_NCDESTROY, so the helpers that read or change controls need a window that
 * is open. One flag shared by all dialogs, set by EndAllModalLoops, turns later modal runs away.
 */
#include "CDialog.h"

#include "platform/windows/WinText.h"

#include <algorithm>
#include <string_view>

namespace velquist {

namespace {

bool g_bEnding = false;

BOOL CALLBACK EndDialogWindow(HWND window, LPARAM)
{
    // Dialogs, message boxes and the common dialogs are all of the dialog manager's class.
    wchar_t className[16] = {};
    if (::GetClassNameW(window, className, 16) > 0 && std::wstring_view(className) == L"#32770") {
        ::EndDialog(window, IDCANCEL);
    }
    // TRUE keeps the enumeration going, so nested dialogs are reached as well.
    return TRUE;
}

} // namespace

void CDialog::EndAllModalLoops()
{
    // Set first: EndDialog only marks a dialog to end, and the code that resumes once its loop
    // unwinds must find DoModal already refusing new runs.
    g_bEnding = true;
    ::EnumThreadWindows(::GetCurrentThreadId(), &EndDialogWindow, 0);
}

bool CDialog::IsEnding()
{
    return g_bEnding;
}

CDialog::CDialog(int templateId) : m_templateId(templateId) { }

CDialog::~CDialog()
{
    // The derived part is already gone here, so the WM_NCDESTROY that DestroyWindow sends reaches
    // CDialog's empty OnNcDestroy, not an override.
    if (m_hWnd != nullptr && !m_bModal) {
        ::DestroyWindow(m_hWnd);
    }
}

HINSTANCE CDialog::Instance()
{
    return ::GetModuleHandleW(nullptr);
}

INT_PTR CDialog::DoModal(HWND owner)
{
    if (g_bEnding) {
        return -1;
    }
    m_bModal = true;
    return ::DialogBoxParamW(Instance(), MAKEINTRESOURCEW(m_templateId), owner, &CDialog::StaticDialogProc,
                             reinterpret_cast<LPARAM>(this));
}

HWND CDialog::Create(HWND owner)
{
    m_bModal = false;
    return ::CreateDialogParamW(Instance(), MAKEINTRESOURCEW(m_templateId), owner, &CDialog::StaticDialogProc,
                                reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(INT_PTR result)
{
    if (m_hWnd == nullptr) {
        return;
    }
    if (m_bModal) {
        ::EndDialog(m_hWnd, result);
    } else {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CDialog::GetDlgItem(int id) const
{
    return ::GetDlgItem(m_hWnd, id);
}

std::string CDialog::GetItemText(int id) const
{
    HWND item = GetDlgItem(id);
    const int length = ::GetWindowTextLengthW(item);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(item, text.data(), length + 1);
    // The copied count leaves out the terminator: for "20" the buffer holds 3 characters, 2 are
    // copied and the string is cut to 2. A missing control gives an empty string.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return Narrow(text);
}

void CDialog::SetItemText(int id, const std::string& text)
{
    ::SetDlgItemTextW(m_hWnd, id, Widen(text).c_str());
}

void CDialog::SetItemTexts(std::span<const ControlText> texts)
{
    for (const ControlText& control : texts) {
        const std::wstring text = Widen(Text(control.text));
        if (control.id == kCaptionText) {
            ::SetWindowTextW(m_hWnd, text.c_str());
        } else {
            ::SetDlgItemTextW(m_hWnd, control.id, text.c_str());
        }
    }
}

void CDialog::EnableItem(int id, bool enable)
{
    ::EnableWindow(GetDlgItem(id), enable ? TRUE : FALSE);
}

void CDialog::ShowItem(int id, bool show)
{
    ::ShowWindow(GetDlgItem(id), show ? SW_SHOW : SW_HIDE);
}

void CDialog::CenterOver(HWND owner)
{
    RECT area {};
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor {};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    RECT own {};
    ::GetWindowRect(m_hWnd, &own);
    // Half the spare space goes on each side: an area from 100 to 900 and a width of 300 put the
    // left edge at 100 + (800 - 300) / 2 = 350.
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDialog::SetResult(LRESULT result)
{
    ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
}

INT_PTR CDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        // Reported as handled even when OnCommand ignores the id.
        return TRUE;
    default:
        return FALSE;
    }
}

void CDialog::OnCommand(int id, int, HWND)
{
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        // Stored before OnMessage runs, because OnInitDialog already works on the controls while
        // DoModal or Create has yet to return.
        self->m_hWnd = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    }
    // Messages sent before WM_INITDIALOG (WM_SETFONT) have no object yet.
    if (self == nullptr) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        self->OnNcDestroy();
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        // Cleared after OnNcDestroy, which can still use the handle. From here EndDialog does
        // nothing, the destructor has no window to destroy, and the object can run its template
        // again.
        self->m_hWnd = nullptr;
        return FALSE;
    }
    return self->OnMessage(message, wParam, lParam);
}

} // namespace velquist
