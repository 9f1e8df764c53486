#include "scheduler/Schedule.h"

#include "LocalMoment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velquist {
namespace {

using test::Local;
using test::Utc;

// Runs every case in a zone with daylight-saving changes: 2026-03-29 02:00 -> 03:00, 2026-10-25 03:00 -> 02:00.
// A zone can be chosen by its IANA name on POSIX systems only; on Windows the cases run in the system's zone,
// and those that need that zone's changes are left out.
class ScheduleTest : public ::testing::Test {
protected:
#ifndef _WIN32
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_oldTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_oldTz) {
            setenv("TZ", m_oldTz->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
#endif

    std::optional<std::string> m_oldTz;
};

TEST_F(ScheduleTest, StartCheckAndArrival)
{
    const std::time_t now = Local(2026, 6, 10, 14, 0, 0);
    const CivilDate today {2026, 6, 10};
    const struct {
        const char* name;
        CivilDate date;
        ClockTime time;
        StartCheck check;
        std::time_t arrivesAt;
    } cases[] = {
        {"defaults: today, one minute ahead", today, LocalClock(now + 60), StartCheck::Accepted, now + 60},
        {"the moment equal to now", today, {14, 0, 0}, StartCheck::Accepted, now},
        {"yesterday, later time of day", {2026, 6, 9}, {15, 0, 0}, StartCheck::DateRefused, 0},
        {"yesterday, earlier time of day", {2026, 6, 9}, {13, 0, 0}, StartCheck::DateRefused, 0},
        {"today, a second ago", today, {13, 59, 59}, StartCheck::TimeRefused, 0},
        {"tomorrow at an earlier time of day",
         {2026, 6, 11},
         {13, 0, 0},
         StartCheck::Accepted,
         Local(2026, 6, 11, 13, 0, 0)},
        {"the time of day of a value on another day", today, LocalClock(Local(2026, 6, 1, 15, 30, 0)),
         StartCheck::Accepted, Local(2026, 6, 10, 15, 30, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::time_t moment = ChosenMoment(c.date, c.time);
        EXPECT_EQ(CheckStart(moment, c.date, now), c.check);
        if (c.check == StartCheck::Accepted) {
            EXPECT_FALSE(HasArrived(moment, c.date, c.arrivesAt - 1));
            EXPECT_TRUE(HasArrived(moment, c.date, c.arrivesAt));
            EXPECT_TRUE(HasArrived(moment, c.date, c.arrivesAt + 9)); // the next tick, up to ten seconds late
        }
    }
}

TEST_F(ScheduleTest, DatePassingWhileWaitingNeverArrives)
{
    const CivilDate date {2026, 6, 10};
    const std::time_t moment = ChosenMoment(date, {23, 59, 50});
    const std::time_t before = Local(2026, 6, 10, 23, 0, 0);
    EXPECT_EQ(CheckStart(moment, date, before), StartCheck::Accepted);
    // The machine slept past midnight: the next tick is on the following day.
    for (std::time_t t = Local(2026, 6, 11, 0, 0, 5); t < Local(2026, 6, 13, 0, 0, 0); t += 600) {
        ASSERT_FALSE(HasArrived(moment, date, t));
    }
}

#ifndef _WIN32
TEST_F(ScheduleTest, DaylightSavingChanges)
{
    // 02:30 does not exist on 29 March: it moves forward past the gap, to 03:30 summer time.
    EXPECT_EQ(ChosenMoment({2026, 3, 29}, {2, 30, 0}), Utc(2026, 3, 29, 1, 30));
    // 02:30 occurs twice on 25 October: the first occurrence (summer time) counts.
    EXPECT_EQ(ChosenMoment({2026, 10, 25}, {2, 30, 0}), Utc(2026, 10, 25, 0, 30));
    // Ordinary times on both days.
    EXPECT_EQ(ChosenMoment({2026, 3, 29}, {12, 0, 0}), Utc(2026, 3, 29, 10, 0));
    EXPECT_EQ(ChosenMoment({2026, 10, 25}, {12, 0, 0}), Utc(2026, 10, 25, 11, 0));
    // A time value's time of day is its local reading, whatever its own date's offset.
    EXPECT_EQ(LocalClock(Utc(2026, 7, 1, 6, 15)), (ClockTime {8, 15, 0}));
    EXPECT_EQ(ChosenMoment({2026, 12, 1}, LocalClock(Local(2026, 7, 1, 8, 15, 0))), Utc(2026, 12, 1, 7, 15));
}
#endif

TEST_F(ScheduleTest, UnreadableValuesCountAsZero)
{
    EXPECT_EQ(LocalDate(Utc(2026, 1, 1, 12, 0)), (CivilDate {2026, 1, 1}));
    EXPECT_EQ(CheckStart(ChosenMoment({}, LocalClock(0)), {}, Local(2026, 6, 10, 14, 0, 0)), StartCheck::DateRefused);
}

} // namespace
} // namespace velquist
