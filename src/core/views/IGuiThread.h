#pragma once

#include <functional>

namespace velquist {

// The front end's GUI thread, as a queue of tasks. Workers never touch a window: they hand what is to be
// shown to the GUI thread through CallOnGuiThread (threading/GuiThreadCall.h), and the GUI thread runs it.
class IGuiThread {
public:
    virtual ~IGuiThread() = default;

    // Queues task to run on the GUI thread after the tasks queued before it; returns at once, from any thread.
    // A task still queued when the front end goes away is destroyed without running.
    virtual void Post(std::function<void()> task) = 0;

    // True when called on the GUI thread.
    virtual bool IsGuiThread() const = 0;
};

} // namespace velquist
