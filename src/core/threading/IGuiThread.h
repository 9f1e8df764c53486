#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace velquist {

// The front end's GUI thread, as a queue of tasks. Workers never touch a window: they post what is to be
// shown here, and the GUI thread runs it.
class IGuiThread {
public:
    virtual ~IGuiThread() = default;

    // Queues task to run on the GUI thread after the tasks queued before it; returns at once, from any thread.
    // A task still queued when the front end goes away is destroyed without running.
    virtual void Post(std::function<void()> task) = 0;

    // True when called on the GUI thread.
    virtual bool IsGuiThread() const = 0;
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
