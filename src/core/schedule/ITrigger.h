#pragma once

#include <ctime>
#include <functional>
#include <optional>

namespace velquist {

// What a schedule waits for. Each kind of trigger is a type of its own beside the others; the session arms it,
// asks it for the moment to act at, and moves that moment when the user postpones.
class ITrigger {
public:
    virtual ~ITrigger() = default;
    // The instant to act at, kept as the instant it is; none while the trigger waits for something other than
    // the clock (a condition not met yet).
    virtual std::optional<std::time_t> NextMoment() const = 0;
    // This occurrence acts at moment instead (a postponement).
    virtual void Postpone(std::time_t moment) = 0;
    // Starts watching what the trigger waits for besides the clock; fired tells the session that it came.
    virtual void Arm(std::function<void()> fired) { static_cast<void>(fired); }
    virtual void Disarm() { }
};

} // namespace velquist
