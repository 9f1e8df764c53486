#pragma once

#include "ports/IGuiThread.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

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

// Runs call on the GUI thread and hands back its result while the calling thread waits: the way a worker
// shows a modal dialog. On the GUI thread it runs at once. When the queue goes away before the call ran, the
// caller gets fallback. The GUI thread must never wait for the caller, or both wait for ever.
template<class F, class R = std::invoke_result_t<F&>> R CallOnGuiThread(IGuiThread& gui, F&& call, R fallback)
{
    if (gui.IsGuiThread()) {
        return call();
    }
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<R> result;
    };
    // Releases the caller once the queued call is gone: after it ran, or dropped unrun with the queue.
    struct Release {
        std::shared_ptr<State> state;
        explicit Release(std::shared_ptr<State> s) : state(std::move(s)) { }
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        ~Release()
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->finished.notify_all();
        }
    };
    auto state = std::make_shared<State>();
    auto release = std::make_shared<Release>(state);
    gui.Post([state, release, &call] {
        R result = call();
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
    });
    release.reset();
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&state] { return state->done; });
    return state->result ? std::move(*state->result) : std::move(fallback);
}

} // namespace velquist
