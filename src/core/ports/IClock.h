#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace velquist {

// The wall clock and a monotonic clock, injected so that schedule logic can be driven by tests. Comparing the
// two between ticks shows a wall-clock jump, or a sleep that the monotonic clock did not count.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::time_t Now() const = 0;
    // Milliseconds from an arbitrary origin; never set back. It may or may not advance while the machine sleeps.
    virtual std::int64_t MonotonicMs() const = 0;
};

class CSystemClock final : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
    std::int64_t MonotonicMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace velquist
