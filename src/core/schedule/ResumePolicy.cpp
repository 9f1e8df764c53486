/*
 * Judges how late a moment is seen and how far two clocks moved apart, by plain arithmetic that
 * keeps no state.
 */
#include "ResumePolicy.h"

namespace velquist {

MomentVerdict JudgeMoment(std::time_t moment, std::time_t now)
{
    if (now < moment) {
        return MomentVerdict::Waiting;
    }
    // Exactly 600 seconds late still counts as Arrived; 601 is Missed.
    return now - moment <= kGraceSeconds ? MomentVerdict::Arrived : MomentVerdict::Missed;
}

std::int64_t WallClockJump(const ClockReading& before, const ClockReading& after)
{
    const std::int64_t wall = static_cast<std::int64_t>(after.wall - before.wall);
    const std::int64_t monotonic = (after.monotonicMs - before.monotonicMs) / 1000;
    // Wall +310 s against monotonic +10000 ms gives a jump of 300.
    const std::int64_t jump = wall - monotonic;
    return jump > kJumpToleranceSeconds || jump < -kJumpToleranceSeconds ? jump : 0;
}

} // namespace velquist
