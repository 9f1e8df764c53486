#pragma once

#include <functional>

namespace velquist {

// Tells when the machine is about to sleep (or hibernate) and when it has woken. Watched only while a schedule
// runs, so that nothing is opened or listened to at rest.
class ISleepEvents {
public:
    // sleeping: true just before the machine sleeps, false once it has woken. Called on the GUI thread.
    using Listener = std::function<void(bool sleeping)>;

    virtual ~ISleepEvents() = default;
    virtual void Watch(Listener listener) = 0;
    virtual void Unwatch() = 0;
};

} // namespace velquist
