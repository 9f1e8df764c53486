#pragma once

#include <cstdint>
#include <ctime>

namespace velquist {

// How late a moment may be seen (after a sleep or a clock change) and still be honoured, with its warning in full.
inline constexpr std::time_t kGraceSeconds = 10 * 60;
// A wall clock that moves this much more (or less) than the monotonic one between two readings has jumped.
inline constexpr std::int64_t kJumpToleranceSeconds = 5;

enum class MomentVerdict {
    Waiting, // not reached yet, whatever the clock did meanwhile
    Arrived, // reached no longer than the grace period ago: the warning runs in full
    Missed, // reached longer ago: nothing is done, and the user is told
};

// Why a moment was missed, for the texts.
enum class MissCause { Asleep, ClockChanged };

MomentVerdict JudgeMoment(std::time_t moment, std::time_t now);

// One look at both clocks.
struct ClockReading {
    std::time_t wall = 0;
    std::int64_t monotonicMs = 0;
};

// How many seconds more the wall clock moved than the monotonic one between two readings (negative when it went
// back); 0 within the tolerance, where the two only drift.
std::int64_t WallClockJump(const ClockReading& before, const ClockReading& after);

} // namespace velquist
