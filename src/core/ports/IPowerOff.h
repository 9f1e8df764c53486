#pragma once

#include <functional>
#include <string>

namespace velquist {

struct PowerOffResult {
    bool requested = false; // the system accepted the request and is powering off
    std::string reason; // why it refused (or did not answer), in words for the user, when it did
};

// Asks the operating system to power the computer off at once, without asking the user.
class IPowerOff {
public:
    using Done = std::function<void(const PowerOffResult&)>;

    virtual ~IPowerOff() = default;

    // Starts the request and returns at once: the window keeps answering while the system decides. done runs
    // exactly once on the calling (GUI) thread, within the implementation's deadline, unless this object is
    // destroyed first.
    virtual void RequestPowerOff(Done done) = 0;
};

} // namespace velquist
