/*
 * Turns the power broadcasts of a hidden window into calls of one listener: true before a sleep,
 * false after it. Watch makes the window and stores this object's address in it, and WindowProc
 * reads that address back to reach the listener and the sleep flag. Unwatch must run on the thread
 * that called Watch, as a window can be destroyed only by the thread that made it.
 */
#include "CWinSleepEvents.h"

#include <utility>

namespace velquist {

namespace {

constexpr const wchar_t* kClassName = L"VelquistPowerEvents";

} // namespace

CWinSleepEvents::~CWinSleepEvents()
{
    Unwatch();
}

void CWinSleepEvents::Watch(Listener listener)
{
    m_listener = std::move(listener);
    // A second Watch replaces the listener but keeps the window and the sleep flag.
    if (m_hWnd != nullptr) {
        return;
    }
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = &CWinSleepEvents::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass); // fails harmlessly when already registered
    m_hWnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, kWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               instance, nullptr);
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    m_bAsleep = false;
}

void CWinSleepEvents::Unwatch()
{
    m_listener = {};
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

LRESULT CALLBACK CWinSleepEvents::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POWERBROADCAST) {
        auto* self = reinterpret_cast<CWinSleepEvents*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && self->m_listener) {
            if (wParam == PBT_APMSUSPEND) {
                self->m_bAsleep = true;
                self->m_listener(true);
            } else if ((wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) && self->m_bAsleep) {
                // Cleared before the call, so that the next resume event is not reported again.
                self->m_bAsleep = false;
                // Unwatch empties m_listener; the copy keeps the running function alive.
                const Listener listener = self->m_listener; // it may unwatch
                listener(false);
            }
        }
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace velquist
