#include "Schedule.h"

#include <algorithm>

namespace velquist {

CivilDate LocalDate(std::time_t value, const ILocalTime& zone)
{
    std::tm fields {};
    if (!zone.ToLocal(value, fields)) {
        return {};
    }
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
}

ClockTime LocalClock(std::time_t value, const ILocalTime& zone)
{
    std::tm fields {};
    if (!zone.ToLocal(value, fields)) {
        return {};
    }
    return {fields.tm_hour, fields.tm_min, fields.tm_sec};
}

std::time_t ChosenMoment(const CivilDate& date, const ClockTime& time, const ILocalTime& zone)
{
    std::tm wanted {};
    wanted.tm_year = date.year - 1900;
    wanted.tm_mon = date.month - 1;
    wanted.tm_mday = date.day;
    wanted.tm_hour = time.hour;
    wanted.tm_min = time.minute;
    wanted.tm_sec = time.second;

    // Read the wall clock as standard time and as daylight-saving time. Where both readings give back the
    // same wall clock the time occurs twice and the earlier counts; where neither does, it lies in a gap
    // and the later reading moves it forward past the change.
    std::time_t earliest = 0;
    std::time_t latest = 0;
    bool real = false;
    bool any = false;
    for (const int dst : {0, 1}) {
        std::tm probe = wanted;
        probe.tm_isdst = dst;
        const std::time_t candidate = zone.FromLocal(probe);
        std::tm back {};
        if (!zone.ToLocal(candidate, back)) {
            continue;
        }
        latest = any ? std::max(latest, candidate) : candidate;
        any = true;
        if (back.tm_hour == wanted.tm_hour && back.tm_min == wanted.tm_min && back.tm_mday == wanted.tm_mday) {
            earliest = real ? std::min(earliest, candidate) : candidate;
            real = true;
        }
    }
    if (real) {
        return earliest;
    }
    return latest;
}

StartCheck CheckStart(std::time_t moment, const CivilDate& date, std::time_t now, const ILocalTime& zone)
{
    if (date < LocalDate(now, zone)) {
        return StartCheck::DateRefused;
    }
    if (now > moment) {
        return StartCheck::TimeRefused;
    }
    return StartCheck::Accepted;
}

bool HasArrived(std::time_t moment, const CivilDate& date, std::time_t now, const ILocalTime& zone)
{
    return !(date < LocalDate(now, zone)) && now >= moment;
}

} // namespace velquist
