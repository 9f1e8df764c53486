#pragma once

#include <functional>

namespace velquist {

// Runs calls on the GUI thread, the thread that called StartGuiThreadBridge. Windows are touched only there:
// the update worker asks, the GUI thread shows, the worker waits for the answer.
void StartGuiThreadBridge();
void StopGuiThreadBridge();
bool IsGuiThread();

// Runs call on the GUI thread and returns when it has run (at once when called there). False when no bridge
// runs, and call then did not run.
bool RunOnGuiThread(const std::function<void()>& call);

template<class F, class R> R CallOnGuiThread(F&& call, R fallback)
{
    R result = fallback;
    RunOnGuiThread([&] { result = call(); });
    return result;
}

} // namespace velquist
