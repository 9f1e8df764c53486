#pragma once

#include "ports/IClock.h"

#include <atomic>

namespace velquist {

// Advance() lets time pass on both clocks; JumpWall() sets the wall clock alone (a clock change, or a sleep that
// the monotonic clock does not count, as Linux's does not).
class CFakeClock final : public IClock {
public:
    explicit CFakeClock(std::time_t now = 0) : m_now(now) { }
    std::time_t Now() const override { return m_now.load(); }
    std::int64_t MonotonicMs() const override { return m_monoMs.load(); }
    void Set(std::time_t now) { m_now.store(now); }
    void Advance(std::time_t seconds)
    {
        m_now.fetch_add(seconds);
        m_monoMs.fetch_add(static_cast<std::int64_t>(seconds) * 1000);
    }
    void JumpWall(std::time_t seconds) { m_now.fetch_add(seconds); }
    // Lets time pass by milliseconds; the wall clock, which counts whole seconds, moves at each second's end.
    void AdvanceMs(std::int64_t ms)
    {
        const std::int64_t before = m_monoMs.fetch_add(ms);
        m_now.fetch_add(static_cast<std::time_t>((before + ms) / 1000 - before / 1000));
    }

private:
    std::atomic<std::time_t> m_now;
    std::atomic<std::int64_t> m_monoMs {1000000};
};

} // namespace velquist
