#pragma once

#include "views/IGuiThread.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace velquist {

// The GUI thread of the Windows program as a queue of tasks: a message-only window of the thread that made
// the object runs them, from whatever message loop runs at the time (modal ones included). Tasks still queued
// when the object goes are destroyed without running.
class CWin32GuiThread final : public IGuiThread {
public:
    CWin32GuiThread();
    ~CWin32GuiThread() override;
    CWin32GuiThread(const CWin32GuiThread&) = delete;
    CWin32GuiThread& operator=(const CWin32GuiThread&) = delete;

    void Post(std::function<void()> task) override;
    bool IsGuiThread() const override { return ::GetCurrentThreadId() == m_threadId; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunQueued();

    DWORD m_threadId;
    HWND m_hWnd = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_bWakePosted = false;
};

} // namespace velquist
