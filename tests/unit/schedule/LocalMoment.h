#pragma once

#include "platform/fake/CFakeLocalTime.h"

#include <ctime>

namespace velquist::test {

// The calendar fields of a date and time, daylight saving left to whoever reads them.
inline std::tm CalendarFields(int y, int mo, int d, int h, int mi, int s)
{
    std::tm fields {};
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
    fields.tm_sec = s;
    fields.tm_isdst = -1;
    return fields;
}

// The moment of a local calendar date and time, daylight saving decided by the zone.
inline std::time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm fields = CalendarFields(y, mo, d, h, mi, s);
    return std::mktime(&fields);
}

// The moment of a UTC calendar date and time.
inline std::time_t Utc(int y, int mo, int d, int h, int mi)
{
    std::tm fields = CalendarFields(y, mo, d, h, mi, 0);
    fields.tm_isdst = 0;
#ifdef _WIN32
    return _mkgmtime(&fields);
#else
    return timegm(&fields);
#endif
}

// The moment of a local calendar date and time in a zone, daylight saving decided by the zone.
inline std::time_t Local(const ILocalTime& zone, int y, int mo, int d, int h, int mi, int s)
{
    std::tm fields = CalendarFields(y, mo, d, h, mi, s);
    return zone.FromLocal(fields);
}

// Zone tables with the daylight-saving rules of 2026 (and the southern summers around it).
// Berlin: 29 March 02:00 -> 03:00, 25 October 03:00 -> 02:00.
inline CFakeLocalTime::Zone Berlin()
{
    return {3600, 7200, {{Utc(2026, 3, 29, 1, 0), Utc(2026, 10, 25, 1, 0)}}};
}

// New York: 8 March 02:00 -> 03:00, 1 November 02:00 -> 01:00.
inline CFakeLocalTime::Zone NewYork()
{
    return {-5 * 3600, -4 * 3600, {{Utc(2026, 3, 8, 7, 0), Utc(2026, 11, 1, 6, 0)}}};
}

// Lord Howe moves by half an hour: 5 April 02:00 -> 01:30, 4 October 02:00 -> 02:30.
inline CFakeLocalTime::Zone LordHowe()
{
    return {37800,
            39600,
            {{Utc(2025, 10, 4, 15, 30), Utc(2026, 4, 4, 15, 0)}, {Utc(2026, 10, 3, 15, 30), Utc(2027, 4, 3, 15, 0)}}};
}

} // namespace velquist::test
