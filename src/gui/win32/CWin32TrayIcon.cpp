/*
 * Keeps one notification-area icon in step with the window it is attached to and turns its
 * callbacks into TrayEvent values for the listener. Each call to the shell starts from Data, which
 * names the icon by window and id, so Attach must come before AddTrayIcon. m_bAdded guards the
 * later changes to the tip and the removal, and tells HandleMessage whether to add the icon again
 * after a taskbar restart.
 */
#include "CWin32TrayIcon.h"

#include "platform/windows/WinText.h"
#include "resource.h"

#include <algorithm>
#include <cwchar>

namespace velquist {

namespace {

// Cuts the text to fit and always ends it with a zero. In a field of 128 characters, a text of 200
// keeps its first 127 and the zero goes to index 127.
template<std::size_t N> void CopyText(wchar_t (&field)[N], const std::wstring& text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::wmemcpy(field, text.data(), length);
    field[length] = L'\0';
}

} // namespace

CWin32TrayIcon::CWin32TrayIcon(HICON icon)
    : m_hIcon(icon), m_taskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")), m_callback(WM_TRAYNOTIFY)
{
}

CWin32TrayIcon::~CWin32TrayIcon()
{
    RemoveTrayIcon();
}

NOTIFYICONDATAW CWin32TrayIcon::Data(UINT flags) const
{
    NOTIFYICONDATAW data {};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = ID_TRAYICON;
    data.uFlags = flags;
    data.uCallbackMessage = m_callback;
    return data;
}

// A notification area that refused the icon has none to show; before the icon is added, the taskbar's window
// tells.
bool CWin32TrayIcon::IsTrayAvailable() const
{
    return !m_bAddFailed && (m_bAdded || ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr);
}

void CWin32TrayIcon::AddTrayIcon(const std::string& tip)
{
    m_tip = Widen(tip);
    // An icon added anew starts with the plain callback, even if an earlier one had shown a
    // balloon.
    m_callback = WM_TRAYNOTIFY;
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.hIcon = m_hIcon;
    CopyText(data.szTip, m_tip);
    m_bAdded = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    m_bAddFailed = !m_bAdded;
}

bool CWin32TrayIcon::ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs)
{
    // NIF_MESSAGE below makes the shell take over this callback together with the balloon.
    m_callback = WM_BALLOONNOTIFY;
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_INFO);
    CopyText(data.szInfo, Widen(text));
    CopyText(data.szInfoTitle, Widen(title));
    data.uTimeout = static_cast<UINT>(timeoutMs);
    data.dwInfoFlags = NIIF_INFO;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void CWin32TrayIcon::SetTip(const std::string& tip)
{
    // Kept even when no icon is shown; a taskbar restart adds the icon again with this text.
    m_tip = Widen(tip);
    if (m_bAdded) {
        NOTIFYICONDATAW data = Data(NIF_TIP);
        CopyText(data.szTip, m_tip);
        ::Shell_NotifyIconW(NIM_MODIFY, &data);
    }
}

// A balloon with no text is taken down; the callback stays the balloon's.
void CWin32TrayIcon::CloseTrayBalloon()
{
    if (!m_bAdded) {
        return;
    }
    NOTIFYICONDATAW data = Data(NIF_INFO);
    ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

void CWin32TrayIcon::RemoveTrayIcon()
{
    if (!m_bAdded) {
        return;
    }
    NOTIFYICONDATAW data = Data(0);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    m_bAdded = false;
}

bool CWin32TrayIcon::HandleMessage(UINT message, WPARAM, LPARAM lParam)
{
    // Registering the message gives 0 on failure, and 0 is also WM_NULL, which must not pass for a
    // restart.
    if (message == m_taskbarCreated && m_taskbarCreated != 0) {
        // The taskbar was restarted and has forgotten the icon.
        if (m_bAdded) {
            // Data carries the current m_callback, so an icon that has shown a balloon keeps the
            // balloon's callback.
            NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
            data.hIcon = m_hIcon;
            CopyText(data.szTip, m_tip);
            ::Shell_NotifyIconW(NIM_ADD, &data);
        }
        return true;
    }
    if (message != WM_TRAYNOTIFY && message != WM_BALLOONNOTIFY) {
        return false;
    }
    // The message is still the icon's own, so it counts as handled with nobody listening.
    if (!m_listener) {
        return true;
    }
    switch (LOWORD(lParam)) {
    case WM_LBUTTONDOWN:
        m_listener(TrayEvent::IconLeftClick);
        break;
    case NIN_BALLOONUSERCLICK:
        // Only the callback set with a balloon reports a click on it.
        if (message == WM_BALLOONNOTIFY) {
            m_listener(TrayEvent::BalloonClick);
        }
        break;
    case NIN_BALLOONTIMEOUT:
    case NIN_BALLOONHIDE:
        m_listener(TrayEvent::BalloonClosed);
        break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        m_listener(TrayEvent::OtherIconClick);
        break;
    default:
        break; // mouse moves and button releases
    }
    return true;
}

} // namespace velquist
