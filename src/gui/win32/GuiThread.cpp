#include "GuiThread.h"

#include <utility>

namespace velquist {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"VelquistGuiThreadTasks";

} // namespace

CWin32GuiThread::CWin32GuiThread() : m_threadId(::GetCurrentThreadId())
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CWin32GuiThread::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass); // fails harmlessly when an earlier object registered it
    m_hWnd
        = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

CWin32GuiThread::~CWin32GuiThread()
{
    std::deque<std::function<void()>> dropped;
    HWND window = nullptr;
    {
        std::lock_guard lock(m_mutex);
        window = std::exchange(m_hWnd, nullptr);
        dropped.swap(m_tasks);
    }
    if (window != nullptr) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
    // dropped goes here, outside the lock: destroying a task may release a waiting worker.
}

void CWin32GuiThread::Post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_hWnd == nullptr) {
        return; // destroyed unrun
    }
    m_tasks.push_back(std::move(task));
    // One wake-up message waits at a time; each runs one task and posts the next.
    if (!m_bWakePosted) {
        m_bWakePosted = ::PostMessageW(m_hWnd, kRunTasks, 0, 0) != FALSE;
    }
}

void CWin32GuiThread::RunQueued()
{
    std::function<void()> task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) {
            m_bWakePosted = false;
            return;
        }
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // One task per wake-up: a task that opens a modal dialog leaves the next ones to that dialog's loop.
        m_bWakePosted = !m_tasks.empty() && m_hWnd != nullptr && ::PostMessageW(m_hWnd, kRunTasks, 0, 0) != FALSE;
    }
    task();
}

LRESULT CALLBACK CWin32GuiThread::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunTasks) {
        if (auto* self = reinterpret_cast<CWin32GuiThread*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
            self->RunQueued();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace velquist
