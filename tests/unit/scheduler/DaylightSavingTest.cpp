// The chosen moment and its text across daylight-saving changes, in zones with different rules. A zone is chosen
// by its IANA name, which only POSIX systems read; the Windows build leaves these cases out.
#ifndef _WIN32

#include "LocalMoment.h"
#include "scheduler/LocalTime.h"
#include "scheduler/Schedule.h"
#include "scheduler/ScheduleTexts.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>

namespace velquist {
namespace {

using test::Utc;

// The C library's conversion in a named zone, for the length of each call only.
class CZoneLocalTime final : public ILocalTime {
public:
    explicit CZoneLocalTime(std::string zone) : m_zone(std::move(zone)) { }
    bool ToLocal(std::time_t value, std::tm& out) const override
    {
        const CScopedZone in(m_zone);
        return localtime_r(&value, &out) != nullptr;
    }
    std::time_t FromLocal(std::tm& fields) const override
    {
        const CScopedZone in(m_zone);
        return std::mktime(&fields);
    }

private:
    struct CScopedZone {
        explicit CScopedZone(const std::string& zone) : env("TZ", zone.c_str()) { tzset(); }
        ~CScopedZone() { tzset(); }
        test::CScopedEnv env;
    };
    std::string m_zone;
};

TEST(DaylightSavingTest, TheMomentResolvedAndShownAroundEachChange)
{
    const struct {
        const char* zone;
        const char* row;
        CivilDate date;
        int hour, minute; // the time of day chosen
        std::time_t expected;
        const char* text;
    } cases[] = {
        // Berlin: 29 March 02:00 -> 03:00, 25 October 03:00 -> 02:00.
        {"Europe/Berlin", "day before the gap", {2026, 3, 28}, 2, 30, Utc(2026, 3, 28, 1, 30), "02:30"},
        {"Europe/Berlin", "in the skipped hour", {2026, 3, 29}, 2, 30, Utc(2026, 3, 29, 1, 30), "03:30"},
        {"Europe/Berlin", "day after the gap", {2026, 3, 30}, 2, 30, Utc(2026, 3, 30, 0, 30), "02:30"},
        {"Europe/Berlin", "in the repeated hour", {2026, 10, 25}, 2, 30, Utc(2026, 10, 25, 0, 30), "02:30"},
        {"Europe/Berlin", "day after the repeat", {2026, 10, 26}, 2, 30, Utc(2026, 10, 26, 1, 30), "02:30"},
        // New York: 8 March 02:00 -> 03:00, 1 November 02:00 -> 01:00.
        {"America/New_York", "day before the gap", {2026, 3, 7}, 2, 30, Utc(2026, 3, 7, 7, 30), "02:30"},
        {"America/New_York", "in the skipped hour", {2026, 3, 8}, 2, 30, Utc(2026, 3, 8, 7, 30), "03:30"},
        {"America/New_York", "day after the gap", {2026, 3, 9}, 2, 30, Utc(2026, 3, 9, 6, 30), "02:30"},
        {"America/New_York", "in the repeated hour", {2026, 11, 1}, 1, 30, Utc(2026, 11, 1, 5, 30), "01:30"},
        {"America/New_York", "day after the repeat", {2026, 11, 2}, 1, 30, Utc(2026, 11, 2, 6, 30), "01:30"},
        // Lord Howe moves by half an hour: 4 October 02:00 -> 02:30, 5 April 02:00 -> 01:30.
        {"Australia/Lord_Howe", "day before the gap", {2026, 10, 3}, 2, 15, Utc(2026, 10, 2, 15, 45), "02:15"},
        {"Australia/Lord_Howe", "in the skipped half hour", {2026, 10, 4}, 2, 15, Utc(2026, 10, 3, 15, 45), "02:45"},
        {"Australia/Lord_Howe", "day after the gap", {2026, 10, 5}, 2, 15, Utc(2026, 10, 4, 15, 15), "02:15"},
        {"Australia/Lord_Howe", "in the repeated half hour", {2026, 4, 5}, 1, 45, Utc(2026, 4, 4, 14, 45), "01:45"},
        {"Australia/Lord_Howe", "day after the repeat", {2026, 4, 6}, 1, 45, Utc(2026, 4, 5, 15, 15), "01:45"},
    };
    for (const auto& c : cases) {
        const CZoneLocalTime zone(c.zone);
        // The C library's conversion starts from the offset it found last: the answer must not depend on it, so
        // each row follows a conversion in January and one in July.
        std::time_t moment = 0;
        for (const int month : {1, 7}) {
            std::tm before {};
            before.tm_year = 2026 - 1900;
            before.tm_mon = month - 1;
            before.tm_mday = 15;
            before.tm_hour = 12;
            before.tm_isdst = -1;
            zone.FromLocal(before);
            moment = ChosenMoment(c.date, {c.hour, c.minute, 0}, zone);
            EXPECT_EQ(moment, c.expected) << c.zone << ", " << c.row << ", after a conversion in month " << month
                                          << ": off by " << (moment - c.expected) << " s";
        }
        EXPECT_EQ(MomentText(moment, moment - 60, zone), c.text) << c.zone << ", " << c.row;
        // The moment is on the chosen date, so a start a minute before it is accepted and it arrives on time.
        EXPECT_EQ(CheckStart(moment, c.date, moment - 60, zone), StartCheck::Accepted) << c.zone << ", " << c.row;
        EXPECT_TRUE(HasArrived(moment, c.date, moment, zone)) << c.zone << ", " << c.row;
    }
}

} // namespace
} // namespace velquist

#endif
