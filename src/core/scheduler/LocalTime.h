#pragma once

#include <ctime>

namespace velquist {

// The conversion between time values and local calendar fields, so that the schedule's daylight-saving rules
// can be tested in any zone without touching the machine's.
class ILocalTime {
public:
    virtual ~ILocalTime() = default;
    // The local calendar fields of value; false when it has none.
    virtual bool ToLocal(std::time_t value, std::tm& out) const = 0;
    // The time value of local fields, read and normalised as mktime does (tm_isdst chooses the reading).
    virtual std::time_t FromLocal(std::tm& fields) const = 0;
};

// The C library's conversion in the process's zone.
const ILocalTime& SystemLocalTime();

} // namespace velquist
