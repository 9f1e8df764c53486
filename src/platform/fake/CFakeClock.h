#pragma once

#include "ports/IClock.h"

#include <atomic>

namespace velquist {

class CFakeClock final : public IClock {
public:
    explicit CFakeClock(std::time_t now = 0) : m_now(now) { }
    std::time_t Now() const override { return m_now.load(); }
    void Set(std::time_t now) { m_now.store(now); }
    void Advance(std::time_t seconds) { m_now.fetch_add(seconds); }

private:
    std::atomic<std::time_t> m_now;
};

} // namespace velquist
