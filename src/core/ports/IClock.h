#pragma once

#include <ctime>

namespace velquist {

// The wall clock, injected so that schedule logic can be driven by tests.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::time_t Now() const = 0;
};

class CSystemClock final : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

} // namespace velquist
