#pragma once

#include <ctime>

namespace velquist {

// The local time of the user's zone: the conversion between time values and local calendar fields. Passed to
// whatever shows or reads a local time, so that the daylight-saving rules can be tested in any zone.
class ILocalTime {
public:
    virtual ~ILocalTime() = default;
    // The local calendar fields of value; false when it has none.
    virtual bool ToLocal(std::time_t value, std::tm& out) const = 0;
    // The time value of local fields, read and normalised as mktime does (tm_isdst chooses the reading).
    virtual std::time_t FromLocal(std::tm& fields) const = 0;
};

} // namespace velquist
