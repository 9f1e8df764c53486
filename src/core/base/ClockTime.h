#pragma once

#include <compare>

namespace velquist {

// A local time of day, as a clock shows it: hour 0 to 23, minute and second 0 to 59.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend auto operator<=>(const ClockTime&, const ClockTime&) = default;
};

} // namespace velquist
