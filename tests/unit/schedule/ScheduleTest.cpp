#include "schedule/Schedule.h"

#include "unit/schedule/LocalMoment.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

using test::Utc;

// Runs every case in a zone with daylight-saving changes: 2026-03-29 02:00 -> 03:00, 2026-10-25 03:00 -> 02:00.
class ScheduleTest : public ::testing::Test {
protected:
    const CFakeLocalTime m_zone {test::Berlin()};
};

TEST_F(ScheduleTest, StartCheckAndArrival)
{
    const std::time_t now = test::Local(m_zone, 2026, 6, 10, 14, 0, 0);
    const CivilDate today {2026, 6, 10};
    const struct {
        const char* name;
        CivilDate date;
        ClockTime time;
        StartCheck check;
        std::time_t arrivesAt;
    } cases[] = {
        {"defaults: today, one minute ahead", today, LocalClock(now + 60, m_zone), StartCheck::Accepted, now + 60},
        {"the moment equal to now", today, {14, 0, 0}, StartCheck::Accepted, now},
        {"yesterday, later time of day", {2026, 6, 9}, {15, 0, 0}, StartCheck::DateRefused, 0},
        {"yesterday, earlier time of day", {2026, 6, 9}, {13, 0, 0}, StartCheck::DateRefused, 0},
        {"today, a second ago", today, {13, 59, 59}, StartCheck::TimeRefused, 0},
        {"tomorrow at an earlier time of day",
         {2026, 6, 11},
         {13, 0, 0},
         StartCheck::Accepted,
         test::Local(m_zone, 2026, 6, 11, 13, 0, 0)},
        {"the time of day of a value on another day", today,
         LocalClock(test::Local(m_zone, 2026, 6, 1, 15, 30, 0), m_zone), StartCheck::Accepted,
         test::Local(m_zone, 2026, 6, 10, 15, 30, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::time_t moment = ChosenMoment(c.date, c.time, m_zone);
        EXPECT_EQ(CheckStart(moment, c.date, now, m_zone), c.check);
        if (c.check == StartCheck::Accepted) {
            EXPECT_FALSE(HasArrived(moment, c.date, c.arrivesAt - 1, m_zone));
            EXPECT_TRUE(HasArrived(moment, c.date, c.arrivesAt, m_zone));
            EXPECT_TRUE(HasArrived(moment, c.date, c.arrivesAt + 9, m_zone)); // the next tick, up to ten seconds late
        }
    }
}

TEST_F(ScheduleTest, DatePassingWhileWaitingNeverArrives)
{
    const CivilDate date {2026, 6, 10};
    const std::time_t moment = ChosenMoment(date, {23, 59, 50}, m_zone);
    const std::time_t before = test::Local(m_zone, 2026, 6, 10, 23, 0, 0);
    EXPECT_EQ(CheckStart(moment, date, before, m_zone), StartCheck::Accepted);
    // The machine slept past midnight: the next tick is on the following day.
    for (std::time_t t = test::Local(m_zone, 2026, 6, 11, 0, 0, 5); t < test::Local(m_zone, 2026, 6, 13, 0, 0, 0);
         t += 600) {
        ASSERT_FALSE(HasArrived(moment, date, t, m_zone));
    }
}

TEST_F(ScheduleTest, DaylightSavingChanges)
{
    // 02:30 does not exist on 29 March: it moves forward past the gap, to 03:30 summer time.
    EXPECT_EQ(ChosenMoment({2026, 3, 29}, {2, 30, 0}, m_zone), Utc(2026, 3, 29, 1, 30));
    // 02:30 occurs twice on 25 October: the first occurrence (summer time) counts.
    EXPECT_EQ(ChosenMoment({2026, 10, 25}, {2, 30, 0}, m_zone), Utc(2026, 10, 25, 0, 30));
    // Ordinary times on both days.
    EXPECT_EQ(ChosenMoment({2026, 3, 29}, {12, 0, 0}, m_zone), Utc(2026, 3, 29, 10, 0));
    EXPECT_EQ(ChosenMoment({2026, 10, 25}, {12, 0, 0}, m_zone), Utc(2026, 10, 25, 11, 0));
    // A time value's time of day is its local reading, whatever its own date's offset.
    EXPECT_EQ(LocalClock(Utc(2026, 7, 1, 6, 15), m_zone), (ClockTime {8, 15, 0}));
    EXPECT_EQ(ChosenMoment({2026, 12, 1}, LocalClock(test::Local(m_zone, 2026, 7, 1, 8, 15, 0), m_zone), m_zone),
              Utc(2026, 12, 1, 7, 15));
}

TEST_F(ScheduleTest, UnreadableValuesCountAsZero)
{
    EXPECT_EQ(LocalDate(Utc(2026, 1, 1, 12, 0), m_zone), (CivilDate {2026, 1, 1}));
    EXPECT_EQ(CheckStart(ChosenMoment({}, LocalClock(0, m_zone), m_zone), {},
                         test::Local(m_zone, 2026, 6, 10, 14, 0, 0), m_zone),
              StartCheck::DateRefused);
}

} // namespace
} // namespace velquist
