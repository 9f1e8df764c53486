#pragma once

#include <compare>

namespace velquist {

// A calendar date in local time; {0, 0, 0} when a time value has no calendar date.
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

} // namespace velquist
