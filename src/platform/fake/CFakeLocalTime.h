#pragma once

#include "base/LocalFields.h"
#include "ports/ILocalTime.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velquist {

// A zone made of a standard offset from UTC and a table of daylight-saving periods, for tests that need a
// zone's rules without touching the process's. Built empty it follows the process's zone, as the real ports do.
class CFakeLocalTime final : public ILocalTime {
public:
    // A period of daylight-saving time: from its first instant up to (not including) its end, both in UTC.
    struct Summer {
        std::time_t begins = 0;
        std::time_t ends = 0;
    };
    struct Zone {
        int standardOffset = 0; // seconds east of UTC
        int summerOffset = 0; // seconds east of UTC while a period runs
        std::vector<Summer> summers;
    };

    CFakeLocalTime() = default;
    explicit CFakeLocalTime(Zone zone) : m_zone(std::move(zone)) { }
    void UseZone(Zone zone) { m_zone = std::move(zone); }

    bool ToLocal(std::time_t value, std::tm& out) const override
    {
        if (!m_zone) {
            return ProcessLocalFields(value, out);
        }
        const bool summer = InSummer(value);
        out = Fields(static_cast<std::int64_t>(value) + (summer ? m_zone->summerOffset : m_zone->standardOffset));
        out.tm_isdst = summer ? 1 : 0;
        return true;
    }

    // As mktime: tm_isdst 0 reads the fields as standard time, a positive value as daylight-saving time, a
    // negative one as whichever is in force (the first in a repeated hour, standard time in a gap). The fields
    // are normalised to the result.
    std::time_t FromLocal(std::tm& fields) const override
    {
        if (!m_zone) {
            return ProcessTimeFromLocal(fields);
        }
        const std::int64_t local = Seconds(fields);
        const auto standard = static_cast<std::time_t>(local - m_zone->standardOffset);
        const auto summer = static_cast<std::time_t>(local - m_zone->summerOffset);
        std::time_t value = standard;
        if (fields.tm_isdst > 0 || (fields.tm_isdst < 0 && InSummer(summer))) {
            value = summer;
        }
        ToLocal(value, fields);
        return value;
    }

private:
    bool InSummer(std::time_t value) const
    {
        for (const Summer& period : m_zone->summers) {
            if (value >= period.begins && value < period.ends) {
                return true;
            }
        }
        return false;
    }

    // Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12, day may overflow the month).
    static std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
    {
        y -= m <= 2 ? 1 : 0;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const std::int64_t yoe = y - era * 400;
        const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

    static std::int64_t Seconds(const std::tm& fields)
    {
        // Months outside 0 to 11 carry into the year, as mktime's do; the other fields carry through the sum.
        const std::int64_t months = static_cast<std::int64_t>(fields.tm_year) * 12 + fields.tm_mon;
        const std::int64_t year = 1900 + FloorDiv(months, 12);
        const std::int64_t month = months - FloorDiv(months, 12) * 12 + 1;
        const std::int64_t days = DaysFromCivil(year, month, 1) + fields.tm_mday - 1;
        return days * 86400 + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
    }

    static std::tm Fields(std::int64_t local)
    {
        const std::int64_t days = FloorDiv(local, 86400);
        const std::int64_t secs = local - days * 86400;
        const std::int64_t z = days + 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const std::int64_t doe = z - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
        const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
        std::tm out {};
        out.tm_year = static_cast<int>(y - 1900);
        out.tm_mon = static_cast<int>(m - 1);
        out.tm_mday = static_cast<int>(d);
        out.tm_hour = static_cast<int>(secs / 3600);
        out.tm_min = static_cast<int>(secs / 60 % 60);
        out.tm_sec = static_cast<int>(secs % 60);
        out.tm_wday = static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7); // 1970-01-01 was a Thursday
        out.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
        return out;
    }

    std::optional<Zone> m_zone;
};

} // namespace velquist
