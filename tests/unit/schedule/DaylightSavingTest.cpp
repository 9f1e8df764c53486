// The chosen moment and its text across daylight-saving changes, in zones with different rules.
#include "platform/fake/CFakeLocalTime.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleTexts.h"
#include "unit/schedule/LocalMoment.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

using test::Utc;

TEST(DaylightSavingTest, TheMomentResolvedAndShownAroundEachChange)
{
    // A time in the skipped hour is read with the offset from before the change: 02:30 in Berlin
    // on March 29 is taken at +1, which is 01:30 UTC, and is then shown at +2 as 03:30. A time
    // that occurs twice means its first pass: 02:30 on October 25 is taken at +2, which is 00:30
    // UTC. Lord Howe shifts by just half an hour, from +10:30 to +11, so 02:15 becomes 02:45; code
    // that assumes a full hour fails there.
    const struct {
        const char* zoneName;
        // The rules travel with the row, so the result does not depend on the time zone of the
        // machine.
        CFakeLocalTime::Zone zone;
        const char* row;
        CivilDate date;
        int hour, minute; // the time of day chosen
        // Given in UTC, so the expected value does not pass through the zone conversion under
        // test.
        std::time_t expected;
        const char* text;
    } cases[] = {
        {"Berlin", test::Berlin(), "day before the gap", {2026, 3, 28}, 2, 30, Utc(2026, 3, 28, 1, 30), "02:30"},
        {"Berlin", test::Berlin(), "in the skipped hour", {2026, 3, 29}, 2, 30, Utc(2026, 3, 29, 1, 30), "03:30"},
        {"Berlin", test::Berlin(), "day after the gap", {2026, 3, 30}, 2, 30, Utc(2026, 3, 30, 0, 30), "02:30"},
        {"Berlin", test::Berlin(), "in the repeated hour", {2026, 10, 25}, 2, 30, Utc(2026, 10, 25, 0, 30), "02:30"},
        {"Berlin", test::Berlin(), "day after the repeat", {2026, 10, 26}, 2, 30, Utc(2026, 10, 26, 1, 30), "02:30"},
        {"New York", test::NewYork(), "day before the gap", {2026, 3, 7}, 2, 30, Utc(2026, 3, 7, 7, 30), "02:30"},
        {"New York", test::NewYork(), "in the skipped hour", {2026, 3, 8}, 2, 30, Utc(2026, 3, 8, 7, 30), "03:30"},
        {"New York", test::NewYork(), "day after the gap", {2026, 3, 9}, 2, 30, Utc(2026, 3, 9, 6, 30), "02:30"},
        {"New York", test::NewYork(), "in the repeated hour", {2026, 11, 1}, 1, 30, Utc(2026, 11, 1, 5, 30), "01:30"},
        {"New York", test::NewYork(), "day after the repeat", {2026, 11, 2}, 1, 30, Utc(2026, 11, 2, 6, 30), "01:30"},
        {"Lord Howe", test::LordHowe(), "day before the gap", {2026, 10, 3}, 2, 15, Utc(2026, 10, 2, 15, 45), "02:15"},
        {"Lord Howe",
         test::LordHowe(),
         "in the skipped half hour",
         {2026, 10, 4},
         2,
         15,
         Utc(2026, 10, 3, 15, 45),
         "02:45"},
        {"Lord Howe", test::LordHowe(), "day after the gap", {2026, 10, 5}, 2, 15, Utc(2026, 10, 4, 15, 15), "02:15"},
        {"Lord Howe",
         test::LordHowe(),
         "in the repeated half hour",
         {2026, 4, 5},
         1,
         45,
         Utc(2026, 4, 4, 14, 45),
         "01:45"},
        {"Lord Howe", test::LordHowe(), "day after the repeat", {2026, 4, 6}, 1, 45, Utc(2026, 4, 5, 15, 15), "01:45"},
    };
    for (const auto& c : cases) {
        const CFakeLocalTime zone(c.zone);
        const std::time_t moment = ChosenMoment(c.date, {c.hour, c.minute, 0}, zone);
        // The difference in seconds hints at the cause: 3600, or 1800 for Lord Howe, means that
        // the offset from the other side of the change was used.
        EXPECT_EQ(moment, c.expected) << c.zoneName << ", " << c.row << ": off by " << (moment - c.expected) << " s";
        // The second argument is the current time, here a minute earlier on the same date, and the
        // text is then the time of day alone.
        EXPECT_EQ(MomentText(moment, moment - 60, zone), c.text) << c.zoneName << ", " << c.row;
        // The moment is on the chosen date, so a start a minute before it is accepted and it arrives on time.
        EXPECT_EQ(CheckStart(moment, c.date, moment - 60, zone), StartCheck::Accepted) << c.zoneName << ", " << c.row;
        // The current time equals the moment itself, so arrival includes the exact second and does
        // not wait for the next one.
        EXPECT_TRUE(HasArrived(moment, c.date, moment, zone)) << c.zoneName << ", " << c.row;
    }
}

} // namespace
} // namespace velquist
