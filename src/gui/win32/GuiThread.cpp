#include "GuiThread.h"

#include <windows.h>

#include <atomic>

namespace velquist {

namespace {

constexpr UINT kRunCall = WM_APP + 1;
constexpr wchar_t kBridgeClass[] = L"VelquistGuiThreadBridge";

std::atomic<HWND> g_bridge {nullptr};
std::atomic<DWORD> g_guiThread {0};

LRESULT CALLBACK BridgeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunCall) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 1;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void StartGuiThreadBridge()
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &BridgeProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kBridgeClass;
    ::RegisterClassExW(&windowClass);
    g_guiThread = ::GetCurrentThreadId();
    g_bridge
        = ::CreateWindowExW(0, kBridgeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

void StopGuiThreadBridge()
{
    if (HWND bridge = g_bridge.exchange(nullptr); bridge != nullptr) {
        ::DestroyWindow(bridge);
    }
}

bool IsGuiThread()
{
    return ::GetCurrentThreadId() == g_guiThread.load();
}

bool RunOnGuiThread(const std::function<void()>& call)
{
    if (IsGuiThread()) {
        call();
        return true;
    }
    HWND bridge = g_bridge.load();
    // A sent message is served by the GUI thread inside any of its message loops, modal ones included.
    return bridge != nullptr && ::SendMessageW(bridge, kRunCall, 0, reinterpret_cast<LPARAM>(&call)) == 1;
}

} // namespace velquist
