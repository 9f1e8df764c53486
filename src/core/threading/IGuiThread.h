#pragma once

#include "CCancellation.h"

#include <functional>
#include <memory>
#include <optional>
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

// The one road from a worker to a view: runs call on the GUI thread and hands back its result while the
// calling thread waits (the way a worker shows a modal dialog). On the GUI thread it runs at once. The caller
// gets fallback instead when cancel is set, before the call or while it waits (a call not begun by then never
// runs; one that runs is the front end's to end), and when the queue goes away with the call unrun. The GUI
// thread must never wait for a caller.
template<class F, class R>
R CallOnGuiThread(IGuiThread& gui, const std::shared_ptr<CCancellation>& cancel, F call, R fallback)
{
    if (cancel->IsCancelled()) {
        return fallback;
    }
    if (gui.IsGuiThread()) {
        return call();
    }
    struct State {
        bool done = false;
        std::optional<R> result;
    };
    // Marks the call done when the task goes, run or dropped unrun with the queue. It holds the cancellation,
    // which a task that outlives its caller still signals.
    struct Release {
        std::shared_ptr<CCancellation> cancel;
        std::shared_ptr<State> state;
        Release(std::shared_ptr<CCancellation> c, std::shared_ptr<State> s) : cancel(std::move(c)), state(std::move(s))
        {
        }
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        ~Release()
        {
            cancel->Notify([this] { state->done = true; });
        }
    };
    auto state = std::make_shared<State>();
    auto release = std::make_shared<Release>(cancel, state);
    gui.Post([release, call = std::move(call)]() mutable {
        if (release->cancel->IsCancelled()) {
            return;
        }
        R result = call();
        release->cancel->Notify([&] { release->state->result = std::move(result); });
    });
    release.reset();
    std::optional<R> result;
    if (cancel->Wait([&] { return state->done; }) && !cancel->IsCancelled()) {
        cancel->Notify([&] { result = std::move(state->result); });
    }
    return result ? std::move(*result) : std::move(fallback);
}

} // namespace velquist
