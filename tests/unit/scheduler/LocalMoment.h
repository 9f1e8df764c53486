#pragma once

#include <ctime>

namespace velquist::test {

// The moment of a local calendar date and time, daylight saving decided by the zone.
inline std::time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm fields {};
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
    fields.tm_sec = s;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

// The moment of a UTC calendar date and time.
inline std::time_t Utc(int y, int mo, int d, int h, int mi)
{
    std::tm fields {};
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
#ifdef _WIN32
    return _mkgmtime(&fields);
#else
    return timegm(&fields);
#endif
}

} // namespace velquist::test
