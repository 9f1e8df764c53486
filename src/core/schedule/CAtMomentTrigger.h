#pragma once

#include "ITrigger.h"

namespace velquist {

// Acts at one absolute instant: a time chosen in the window, a --at or --in of the command line, a remote Start.
class CAtMomentTrigger final : public ITrigger {
public:
    explicit CAtMomentTrigger(std::time_t moment) : m_moment(moment) { }
    std::optional<std::time_t> NextMoment() const override { return m_moment; }
    void Postpone(std::time_t moment) override { m_moment = moment; }

private:
    std::time_t m_moment;
};

} // namespace velquist
