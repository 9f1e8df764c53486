#pragma once

#include "views/ITrayIcon.h"

#include <windows.h>

#include <shellapi.h>
#include <string>

namespace velquist {

// The notification-area icon of the main window (Shell_NotifyIconW, id ID_TRAYICON). Its callback is
// WM_TRAYNOTIFY until the first balloon and WM_BALLOONNOTIFY from then on; the main window hands both to
// HandleMessage.
class CWin32TrayIcon final : public ITrayIcon {
public:
    explicit CWin32TrayIcon(HICON icon);
    ~CWin32TrayIcon() override;
    CWin32TrayIcon(const CWin32TrayIcon&) = delete;
    CWin32TrayIcon& operator=(const CWin32TrayIcon&) = delete;

    void SetListener(Listener listener) override { m_listener = std::move(listener); }
    bool IsTrayAvailable() const override;
    void AddTrayIcon(const std::string& tip) override;
    bool ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs) override;
    void CloseTrayBalloon() override;
    void RemoveTrayIcon() override;
    void SetTip(const std::string& tip) override;
    // Balloons carry no actions: the countdown window offers the postponement.
    void SetBalloonAction(const std::string&) override { }

    // The window that owns the icon and receives its callbacks; none before it exists and after it is gone.
    void Attach(HWND window) { m_hWnd = window; }

    // True when message was one of the icon's: its two callbacks, or the taskbar's restart (the icon is
    // then added again).
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    NOTIFYICONDATAW Data(UINT flags) const;

    HWND m_hWnd = nullptr;
    HICON m_hIcon;
    UINT m_taskbarCreated;
    UINT m_callback;
    std::wstring m_tip;
    bool m_bAdded = false;
    bool m_bAddFailed = false;
    Listener m_listener;
};

} // namespace velquist
