/*
 * Checks that CommandLimitError returns an empty text for a command within the limits and the
 * exact message for one beyond them. Small builders make the absolute start, the delayed start and
 * the postponement that fill one table, whose rows sit on both sides of each limit. A last pair
 * checks the date limit by itself.
 */
#include "scheduler/MomentLimits.h"

#include "LocalMoment.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

namespace velquist {
namespace {

using test::Local;

InstanceCommand StartAt(std::time_t moment)
{
    InstanceCommand command;
    command.kind = InstanceCommand::Kind::Start;
    command.moment = moment;
    return command;
}

InstanceCommand StartIn(int seconds)
{
    // With relative set, the delay in seconds is what gets judged; the moment is a mere
    // placeholder.
    InstanceCommand command = StartAt(0);
    command.relative = true;
    command.seconds = seconds;
    return command;
}

InstanceCommand PostponeBy(int seconds)
{
    InstanceCommand command;
    command.kind = InstanceCommand::Kind::Postpone;
    command.seconds = seconds;
    return command;
}

// One rule for every way a command arrives: what the latest date or the longest duration exceeds is refused,
// whatever a system's calendar could still hold.
TEST(MomentLimitsTest, CommandsBeyondTheLatestDateOrTheLongestDurationAreRefused)
{
    const std::string tooFar = "The moment lies too far ahead: the latest date is 2999-12-31.";
    const std::string tooLong = "The delay must be at most 366 days.";
    const std::string badPostpone = "The postponement must be longer than zero and at most 366 days.";
    // One second past the last minute is already 3000-01-01. The year 3001 row adds 367 days
    // because 3000 has 365, which gives 2 January 3001. A delay of zero passes while a
    // postponement of zero does not, and Status is accepted with extreme numbers because it uses
    // neither.
    const struct {
        const char* name;
        InstanceCommand command;
        std::string error;
    } cases[] = {
        {"the last minute", StartAt(Local(2999, 12, 31, 23, 59, 59)), ""},
        {"the day after", StartAt(Local(2999, 12, 31, 23, 59, 59) + 1), tooFar},
        {"year 3001", StartAt(Local(2999, 12, 31, 12, 0, 0) + 367LL * 24 * 3600), tooFar},
        {"year 10000", StartAt(253402300800), tooFar},
        {"no calendar at all", StartAt(LLONG_MAX), tooFar},
        {"a past moment is the start check's", StartAt(-5), ""},
        {"in 0s", StartIn(0), ""},
        {"in 366 days", StartIn(366 * 24 * 3600), ""},
        {"in 366 days and a second", StartIn(366 * 24 * 3600 + 1), tooLong},
        {"in minus a second", StartIn(-1), tooLong},
        {"postpone a second", PostponeBy(1), ""},
        {"postpone 366 days", PostponeBy(366 * 24 * 3600), ""},
        {"postpone by nothing", PostponeBy(0), badPostpone},
        {"postpone by the largest number", PostponeBy(INT_MAX), badPostpone},
        {"status", InstanceCommand {InstanceCommand::Kind::Status, {}, LLONG_MAX, INT_MAX}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommandLimitError(c.command), c.error);
    }
    EXPECT_TRUE(DateWithinLimit({2999, 12, 31}));
    EXPECT_FALSE(DateWithinLimit({3000, 1, 1}));
}

} // namespace
} // namespace velquist
