#pragma once

#include "CCancellation.h"
#include "views/IGuiThread.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace velquist {

using GuiDeadline = std::chrono::steady_clock::time_point;
// For a call that may wait as long as the GUI thread takes (a modal dialog for the user): only a cancel ends it.
inline constexpr GuiDeadline kNoGuiDeadline = GuiDeadline::max();

// The one road from another thread to the GUI thread: runs call there and hands back its result while the
// calling thread waits. On the GUI thread it runs at once. The caller gets fallback instead when cancel is set,
// before the call or while it waits (a call not begun by then never runs; one that runs is the front end's to
// end), when the queue goes away with the call unrun, and when the GUI thread has not begun the call by
// deadline (it is withdrawn then; a call begun in time is waited for). The GUI thread never waits for a caller.
template<class F, class R>
R CallOnGuiThread(IGuiThread& gui, const std::shared_ptr<CCancellation>& cancel, GuiDeadline deadline, F call,
                  R fallback)
{
    if (cancel->IsCancelled()) {
        return fallback;
    }
    if (gui.IsGuiThread()) {
        return call();
    }
    enum class Phase { Queued, Running, Done, Withdrawn };
    struct State {
        Phase phase = Phase::Queued;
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
            cancel->Notify([this] {
                if (state->phase != Phase::Withdrawn) {
                    state->phase = Phase::Done;
                }
            });
        }
    };
    auto state = std::make_shared<State>();
    auto release = std::make_shared<Release>(cancel, state);
    gui.Post([release, call = std::move(call)]() mutable {
        bool begun = false;
        release->cancel->Notify([&] {
            if (release->state->phase == Phase::Queued && !release->cancel->IsCancelled()) {
                release->state->phase = Phase::Running;
                begun = true;
            }
        });
        if (!begun) {
            return;
        }
        R result = call();
        release->cancel->Notify([&] { release->state->result = std::move(result); });
    });
    release.reset();
    const auto begunOrDone = [&] { return state->phase != Phase::Queued; };
    if (!cancel->WaitUntil(deadline, begunOrDone)) {
        bool withdrawn = false;
        cancel->Notify([&] {
            if (state->phase == Phase::Queued) {
                state->phase = Phase::Withdrawn;
                withdrawn = true;
            }
        });
        if (withdrawn || cancel->IsCancelled()) {
            return fallback;
        }
    }
    std::optional<R> result;
    if (cancel->Wait([&] { return state->phase == Phase::Done; }) && !cancel->IsCancelled()) {
        cancel->Notify([&] { result = std::move(state->result); });
    }
    return result ? std::move(*result) : std::move(fallback);
}

} // namespace velquist
