/*
 * Checks how command-line arguments become a CommandLine, how a status line is worded, and that
 * the manual page agrees with the help text. Most tests walk a table of argument lists, passing
 * each to ParseCommandLine together with a fixed present moment, so results do not depend on the
 * real clock. Accepted input is judged by an empty error plus the kind and command, refused input
 * by its exact message. Expected moments come from the same local zone the parser reads, except in
 * the Berlin checks, which compare against UTC.
 */
#include "scheduler/CommandLine.h"

#include "LocalMoment.h"
#include "TestPaths.h"
#include "support/ScopedEnv.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velquist {
namespace {

using test::Local;

// Computed during static initialisation, so in the zone the process starts with, before a test can
// switch TZ.
const std::time_t kNow = Local(2026, 6, 10, 14, 0, 0);

TEST(CommandLineTest, StartsAtAMomentOrAfterADuration)
{
    // Durations are added to kNow as plain seconds: 1h30m is 3600 + 1800 = 5400. Times of day and
    // dates go through Local instead, so the table holds in whatever zone the tests run.
    const struct {
        std::vector<std::string> args;
        std::time_t moment;
        PowerAction action;
    } cases[] = {
        // Without --action the line says power off, whatever the window shows.
        {{"--in", "90m"}, kNow + 5400, PowerAction::PowerOff},
        {{"--in=1h30m", "--action", "restart"}, kNow + 5400, PowerAction::Restart},
        {{"--in", "45s", "--action=h"}, kNow + 45, PowerAction::Hibernate}, // a unique beginning names the action
        {{"--in", "2h"}, kNow + 7200, PowerAction::PowerOff},
        {{"--in", "0s"}, kNow, PowerAction::PowerOff}, // now: the start check accepts the present second
        {{"--in", "8784h"}, kNow + 8784LL * 3600, PowerAction::PowerOff}, // 366 days, the longest
        {{"--at", "23:30"}, Local(2026, 6, 10, 23, 30, 0), PowerAction::PowerOff},
        {{"--at", "14:00"}, kNow, PowerAction::PowerOff}, // the present second is still today, as for the Start button
        {{"--at", "13:59"}, Local(2026, 6, 11, 13, 59, 0), PowerAction::PowerOff}, // passed today: tomorrow
        {{"--at", "7:05:30", "--action", "lock"}, Local(2026, 6, 11, 7, 5, 30), PowerAction::Lock},
        {{"--at", "2026-12-24 23:30"}, Local(2026, 12, 24, 23, 30, 0), PowerAction::PowerOff},
        {{"--action", "sleep", "--at", "2028-02-29 00:00"}, Local(2028, 2, 29, 0, 0, 0), PowerAction::Sleep},
        {{"--at", "2999-12-31 23:59"}, Local(2999, 12, 31, 23, 59, 0), PowerAction::PowerOff}, // the latest date
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, kNow);
        // Reads args[1] unconditionally, so every row here needs at least two arguments.
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        // ASSERT ends the whole test at the first row that is refused, since the fields checked
        // below mean nothing without a parsed command.
        ASSERT_EQ(line.error, "");
        EXPECT_EQ(line.kind, CommandLine::Kind::Command);
        EXPECT_EQ(line.command.kind, InstanceCommand::Kind::Start);
        EXPECT_EQ(line.command.moment, c.moment);
        EXPECT_EQ(line.command.action, c.action);
        // The expected flag is derived from the row itself: a prefix match covers both "--in" and
        // "--in=1h30m", so a duration must set relative and an --at time must leave it false.
        const bool in
            = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) { return a.rfind("--in", 0) == 0; });
        EXPECT_EQ(line.command.relative, in);
    }
}

// A time of day that has passed, by a second or more, is tomorrow's; across a daylight-saving change tomorrow's
// is not 24 hours away.
TEST(CommandLineTest, ATimeOfDayThatHasPassedIsTomorrows)
{
    // The present is 14:00:30 here, so 14:00 has passed by 30 seconds and moves to 11 June. This
    // comes before the zone switch because kNow reads as 14:00 only in the starting zone.
    EXPECT_EQ(ParseCommandLine({"--at", "14:00"}, kNow + 30).command.moment, Local(2026, 6, 11, 14, 0, 0));
#ifndef _WIN32
    // Members are constructed before the constructor body runs, so tzset already sees the new TZ.
    struct CScopedZone {
        CScopedZone() { tzset(); }
        ~CScopedZone()
        {
            // The override has to end before tzset, or the C library would read Berlin again and
            // keep it for later tests. A plain member would be destroyed only after this body,
            // hence the optional.
            env.reset();
            tzset();
        }
        std::optional<test::CScopedEnv> env {std::in_place, "TZ", "Europe/Berlin"};
    } berlin;
    // Berlin: 29 March 02:00 -> 03:00, 25 October 03:00 -> 02:00.
    EXPECT_EQ(ParseCommandLine({"--at", "23:59"}, Local(2026, 3, 28, 23, 59, 30)).command.moment,
              test::Utc(2026, 3, 29, 21, 59));
    // 23:59 on 24 October is 21:59 UTC at +2, and on 25 October it is 22:59 UTC at +1, so 25 hours
    // lie between them. Adding 86400 seconds would land on 22:59 local time. The March case is the
    // reverse, with 23 hours.
    EXPECT_EQ(ParseCommandLine({"--at", "23:59"}, Local(2026, 10, 24, 23, 59, 30)).command.moment,
              test::Utc(2026, 10, 25, 22, 59));
#endif
}

TEST(CommandLineTest, OtherCommandsHelpAndThePlainStart)
{
    // "--stat" shows that option names may be shortened too, and "--cancel --help" that help wins
    // over a command and leaves it at Show. The seconds stay 0 except for --postpone.
    const struct {
        std::vector<std::string> args;
        CommandLine::Kind kind;
        InstanceCommand::Kind command;
        int seconds;
    } cases[] = {
        {{}, CommandLine::Kind::Window, InstanceCommand::Kind::Show, 0},
        {{"--cancel"}, CommandLine::Kind::Command, InstanceCommand::Kind::Cancel, 0},
        {{"--stat"}, CommandLine::Kind::Command, InstanceCommand::Kind::Status, 0},
        {{"--postpone", "10m"}, CommandLine::Kind::Command, InstanceCommand::Kind::Postpone, 600},
        {{"--postpone=1h30m"}, CommandLine::Kind::Command, InstanceCommand::Kind::Postpone, 5400},
        {{"--help"}, CommandLine::Kind::Help, InstanceCommand::Kind::Show, 0},
        {{"/?"}, CommandLine::Kind::Help, InstanceCommand::Kind::Show, 0},
        {{"--cancel", "--help"}, CommandLine::Kind::Help, InstanceCommand::Kind::Show, 0},
        {{"--version"}, CommandLine::Kind::Version, InstanceCommand::Kind::Show, 0},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, kNow);
        // The plain start has no arguments, and front() on an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        ASSERT_EQ(line.error, "");
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.command.kind, c.command);
        EXPECT_EQ(line.command.seconds, c.seconds);
    }
}

TEST(CommandLineTest, WrongInputGetsOneLineAndNoCommand)
{
    // Messages are compared whole, so rewording one means changing its row. 8785h is one hour over
    // 366 * 24 = 8784. A bare 13:59 would roll over to tomorrow, but with today's date written out
    // it is refused as passed. 2100 is no leap year, being divisible by 100 but not by 400.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--a", "1m"}, "option '--a' is ambiguous (--at, --action)"},
        {{"--in", "1m", "--action", "lo"}, "action 'lo' is ambiguous (logoff, lock)"},
        {{"--in", "1m", "--action", "reboot"},
         "unknown action 'reboot': use poweroff, restart, sleep, hibernate, logoff or lock"},
        {{"--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
        {{"now"}, "unexpected argument 'now' (see --help)"},
        {{"-x"}, "unexpected argument '-x' (see --help)"},
        {{"--at"}, "option '--at' needs a value"},
        {{"--cancel=yes"}, "option '--cancel' takes no value"},
        {{"--in", "1m", "--in", "2m"}, "option '--in' is given twice"},
        {{"--at", "23:00", "--in", "1m"}, "--at and --in cannot be used together"},
        {{"--cancel", "--status"}, "give one of --at or --in, --cancel, --postpone and --status"},
        {{"--action", "restart"}, "--action needs --at or --in"},
        {{"--at", "24:00"}, "--at '24:00' is no time: use 23:30 or \"2026-12-24 23:30\""},
        {{"--at", "7pm"}, "--at '7pm' is no time: use 23:30 or \"2026-12-24 23:30\""},
        {{"--at", "2026-02-29 10:00"}, "--at '2026-02-29 10:00' is no date and time: use \"2026-12-24 23:30\""},
        {{"--at", "2100-02-29 10:00"}, "--at '2100-02-29 10:00' is no date and time: use \"2026-12-24 23:30\""},
        {{"--at", "2026-06-10 13:59"}, "--at '2026-06-10 13:59' has already passed"},
        {{"--in", "90"}, "--in '90' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "30m1h"}, "--in '30m1h' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "1h1h"}, "--in '1h1h' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "8785h"}, "--in '8785h' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "99999999999999999999s"},
         "--in '99999999999999999999s' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "18446744073709551616s"}, // 2 to the 64th: wrapped, it would read as 0s, now
         "--in '18446744073709551616s' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--in", "-5m"}, "--in '-5m' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"},
        {{"--postpone", "0m"}, "--postpone needs a duration longer than zero"},
        // Beyond the latest date, refused before it becomes a moment (which some systems' calendars cannot hold).
        {{"--at", "3001-01-01 00:30"}, "--at '3001-01-01 00:30' lies too far ahead: the latest date is 2999-12-31"},
        {{"--at", "3000-01-01 00:00"}, "--at '3000-01-01 00:00' lies too far ahead: the latest date is 2999-12-31"},
        {{"--at", "10000-01-01 00:00"}, "--at '10000-01-01 00:00' is no date and time: use \"2026-12-24 23:30\""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args, kNow);
        EXPECT_EQ(line.error, c.error);
        // A refusal leaves the same kind and command as a start without arguments, so only error
        // tells the two apart.
        EXPECT_EQ(line.kind, CommandLine::Kind::Window);
        EXPECT_EQ(line.command.kind, InstanceCommand::Kind::Show);
    }
}

TEST(CommandLineTest, ATimeOfDayThatFallsBeyondTheLatestDateIsRefused)
{
    // 23:30 is still ahead at 22:00 and stays on the last allowed day. 21:30 has passed and would
    // roll over to 3000-01-01, so the limit must hold for the resulting date too, not just for a
    // typed one.
    const std::time_t lastEvening = Local(2999, 12, 31, 22, 0, 0);
    EXPECT_EQ(ParseCommandLine({"--at", "23:30"}, lastEvening).command.moment, Local(2999, 12, 31, 23, 30, 0));
    EXPECT_EQ(ParseCommandLine({"--at", "21:30"}, lastEvening).error,
              "--at '21:30' lies too far ahead: the latest date is 2999-12-31");
}

TEST(CommandLineTest, StatusLineNamesTheActionTheMomentAndTheTimeLeft)
{
    // 5380 seconds are 3600 + 29 * 60 + 40.
    EXPECT_EQ(StatusLine(PowerAction::Restart, kNow + 5380, kNow), "Restart at 2026-06-10 15:29:40, in 1h29m40s.");
    EXPECT_EQ(StatusLine(PowerAction::PowerOff, kNow + 45, kNow), "Power off at 2026-06-10 14:00:45, in 45s.");
    // For a moment already past, the time left stops at 0s while the clock time is still shown as
    // it was.
    EXPECT_EQ(StatusLine(PowerAction::Lock, kNow - 5, kNow), "Lock at 2026-06-10 13:59:55, in 0s.");
}

// The manual page lists the options that --help lists, with the same arguments, in the same order.
TEST(CommandLineTest, ManualPageListsTheOptionsOfTheHelp)
{
    std::vector<std::string> help;
    std::istringstream helpLines(CommandLineHelp());
    // Matches a two-space indent, the option and an optional upper-case argument name. Group 2
    // keeps its leading space, so joining the groups gives "--at TIME", or just the option when
    // there is no argument.
    const std::regex helpOption(R"(^  (--[a-z]+)( [A-Z]+)?( .*)?$)");
    for (std::string line; std::getline(helpLines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, helpOption)) {
            help.push_back(match[1].str() + match[2].str());
        }
    }

    // In the OPTIONS section each option is the line after .TP: ".B \-\-cancel" or ".BI \-\-at " TIME"".
    std::vector<std::string> manual;
    std::istringstream page(test::ReadFile(VELQUIST_SOURCE_DIR "/res/Velquist.1.in"));
    // The pattern contains a parenthesis followed by a quote, which would end a raw string without
    // the "re" delimiter.
    const std::regex manualOption(R"re(^\.BI? \\-\\-([a-z]+)(?: " ([A-Z]+)")?$)re");
    bool inOptions = false;
    bool afterTp = false;
    for (std::string line; std::getline(page, line);) {
        // Any other section heading switches collecting off again.
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
        }
        std::smatch match;
        if (inOptions && afterTp && std::regex_match(line, match, manualOption)) {
            // Here the space lies outside group 2, so it is added back to match the help entries.
            manual.push_back("--" + match[1].str() + (match[2].matched ? " " + match[2].str() : ""));
        }
        // Set after the match, so the flag describes the previous line when the next one is
        // tested.
        afterTp = line == ".TP";
    }
    // Without a minimum, two empty lists would compare equal if neither pattern matched any more.
    EXPECT_GE(help.size(), 8U);
    EXPECT_EQ(manual, help);
}

} // namespace
} // namespace velquist
