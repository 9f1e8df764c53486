/*
 * Turns the program's arguments into one checked request or one line of error text, and formats
 * the texts shown to the user. ParseCommandLine first collects the options and their values into
 * arrays indexed by Option, then settles which request they make, and only then converts the
 * values with ParseAt, ParseDuration and FindAction. The helpers signal failure by an empty
 * optional, a null pointer or -1, and those that take an error string fill it with the message to
 * show. The caller passes now, so one run judges its times against a single instant.
 */
#include "CommandLine.h"

#include "scheduler/ActionTexts.h"
#include "scheduler/Schedule.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace velquist {

namespace {

// The enumerators' values index kOptions and the arrays in ParseCommandLine, so their order must
// match the table's rows: At is 0 and Postpone is 4 in both.
enum class Option { At, In, Action, Cancel, Postpone, Status, Help, Version };

// One row of the option table. The name is spelled without its dashes, and takesValue decides
// whether a value is demanded or refused.
struct OptionInfo {
    Option option;
    std::string_view name;
    bool takesValue;
};

// An entry's position must equal its Option value, because ParseCommandLine gets the index from
// the entry's address and later looks it up by enumerator. The size is spelled out, so a new
// option needs the count raised too.
constexpr std::array<OptionInfo, 8> kOptions = {{
    {Option::At, "at", true},
    {Option::In, "in", true},
    {Option::Action, "action", true},
    {Option::Cancel, "cancel", false},
    {Option::Postpone, "postpone", true},
    {Option::Status, "status", false},
    {Option::Help, "help", false},
    {Option::Version, "version", false},
}};

// The option a name stands for: itself, or the one option it begins; an error text otherwise.
const OptionInfo* FindOption(std::string_view name, std::string& error)
{
    const OptionInfo* found = nullptr;
    std::string candidates;
    for (const OptionInfo& info : kOptions) {
        // An exact name wins at once, whatever prefix matches came before it. The caller reads
        // error only when the result is null.
        if (info.name == name) {
            return &info;
        }
        // The empty name, as in "--=5", would begin every option, so it is kept out and ends as
        // unknown.
        if (!name.empty() && info.name.substr(0, name.size()) == name) {
            candidates += (candidates.empty() ? "--" : ", --") + std::string(info.name);
            // A first match is remembered; a second one clears it and writes the error. For "a"
            // the first is at and the second action, which gives "ambiguous (--at, --action", and
            // the bracket is closed after the loop.
            found = found == nullptr ? &info : nullptr;
            if (found == nullptr) {
                error = "option '--" + std::string(name) + "' is ambiguous (" + candidates;
            }
        }
    }
    // A non-empty error stands for ambiguity here, so the caller must pass the string in empty.
    if (!error.empty()) {
        error += ")";
        return nullptr;
    }
    if (found == nullptr) {
        error = "unknown option '--" + std::string(name) + "' (see --help)";
    }
    return found;
}

// Accepts an action's full keyword or a beginning that fits just one of them, which it finds by
// counting matches. error is written only when no action is returned.
std::optional<PowerAction> FindAction(const std::string& word, std::string& error)
{
    std::optional<PowerAction> found;
    std::string candidates;
    int matches = 0;
    for (const PowerAction action : kAllActions) {
        const std::string_view keyword = ActionKeyword(action);
        if (keyword == word) {
            return action;
        }
        if (!word.empty() && keyword.substr(0, word.size()) == word) {
            candidates += (candidates.empty() ? "" : ", ") + std::string(keyword);
            found = action;
            ++matches;
        }
    }
    if (matches == 1) {
        return found;
    }
    if (matches > 1) {
        error = "action '" + word + "' is ambiguous (" + candidates + ")";
    } else {
        error = "unknown action '" + word + "': use poweroff, restart, sleep, hibernate, logoff or lock";
    }
    return std::nullopt;
}

// Digits only, at most maxDigits of them.
std::optional<int> Number(std::string_view text, std::size_t minDigits, std::size_t maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits) {
        return std::nullopt;
    }
    // The callers here ask for four digits at most, so value cannot overflow; a limit of ten
    // digits or more would break that.
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "23:30" or "23:30:15" (the hour may have one digit).
std::optional<ClockTime> ParseClock(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    // Minutes and seconds need exactly two digits: "7:05" passes and "7:5" does not.
    const auto hour = Number(text.substr(0, colon), 1, 2);
    std::string_view rest = text.substr(colon + 1);
    std::optional<int> second = 0;
    const auto colon2 = rest.find(':');
    if (colon2 != std::string_view::npos) {
        // A third colon stays inside this piece and fails the digit test, so "23:30:15:00" is
        // refused. Without a second colon, second keeps its initial 0.
        second = Number(rest.substr(colon2 + 1), 2, 2);
        rest = rest.substr(0, colon2);
    }
    const auto minute = Number(rest, 2, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return ClockTime {*hour, *minute, *second};
}

// The Gregorian rule: 2000 and 2028 are leap years, 2100 is not.
bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "2026-12-24"
std::optional<CivilDate> ParseDate(std::string_view text)
{
    // The fixed length and dash positions keep the substr calls below in range and force leading
    // zeros: "2026-1-5" is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto year = Number(text.substr(0, 4), 4, 4);
    const auto month = Number(text.substr(5, 2), 2, 2);
    const auto day = Number(text.substr(8, 2), 2, 2);
    // The month has to be known to lie in 1 to 12 before it indexes kDays.
    if (!year || !month || !day || *year < 1971 || *month < 1 || *month > 12 || *day < 1) {
        return std::nullopt;
    }
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gains a day in leap years: 2028-02-29 passes, while 2026-02-29 meets a limit of 28
    // and is refused.
    const int days = kDays[*month - 1] + (*month == 2 && IsLeap(*year) ? 1 : 0);
    if (*day > days) {
        return std::nullopt;
    }
    return CivilDate {*year, *month, *day};
}

// Writes the moment in local time with the year first. The result, such as "2026-12-24 23:30:00",
// has the form that ParseAt reads.
std::string FormatMoment(std::time_t moment)
{
    // Both calls fill this local tm, unlike localtime with its shared buffer. Note that they take
    // their arguments in opposite order.
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Leaves out leading units that are zero but keeps the smaller ones once a larger one appears: 45
// gives "45s" and 5400 gives "1h30m0s". Hours are not folded into days, so 90000 gives "25h0m0s".
// The argument must not be negative; StatusLine clamps it before the call.
std::string FormatDuration(long long seconds)
{
    std::string text;
    if (seconds >= 3600) {
        text += std::to_string(seconds / 3600) + "h";
    }
    if (seconds >= 60) {
        text += std::to_string(seconds / 60 % 60) + "m";
    }
    return text + std::to_string(seconds % 60) + "s";
}

// --at: a time of day (today, or tomorrow once it has passed) or a date and a time.
std::optional<std::time_t> ParseAt(const std::string& text, std::time_t now, std::string& error)
{
    // The first blank tells the two forms apart: without one the text is a time of day, with one
    // the part before it must be a date.
    const auto blank = text.find(' ');
    if (blank == std::string::npos) {
        const auto clock = ParseClock(text);
        if (!clock) {
            error = "--at '" + text + "' is no time: use 23:30 or \"2026-12-24 23:30\"";
            return std::nullopt;
        }
        const CivilDate today = LocalDate(now);
        std::time_t moment = ChosenMoment(today, *clock);
        // A moment equal to now still counts as today, so "23:30" given at exactly 23:30:00 means
        // now and not tomorrow.
        if (moment < now) {
            // Noon plus a day is tomorrow, whatever daylight saving does in between.
            const CivilDate tomorrow = LocalDate(ChosenMoment(today, {12, 0, 0}) + 24 * 3600);
            if (!DateWithinLimit(tomorrow)) {
                error = "--at '" + text + "' " + kTooFarAhead;
                return std::nullopt;
            }
            // Computed afresh from tomorrow's date and not by adding 24 hours to moment, which
            // would shift the clock time across a daylight-saving change.
            moment = ChosenMoment(tomorrow, *clock);
        }
        return moment;
    }
    const auto date = ParseDate(std::string_view(text).substr(0, blank));
    const auto clock = ParseClock(std::string_view(text).substr(blank + 1));
    if (!date || !clock) {
        error = "--at '" + text + "' is no date and time: use \"2026-12-24 23:30\"";
        return std::nullopt;
    }
    // Before the date becomes a moment: a system whose calendar ends earlier would call it past.
    if (!DateWithinLimit(*date)) {
        error = "--at '" + text + "' " + kTooFarAhead;
        return std::nullopt;
    }
    const std::time_t moment = ChosenMoment(*date, *clock);
    // A full date is not moved forward: unlike a bare time of day, one in the past is an error.
    if (moment < now) {
        error = "--at '" + text + "' has already passed";
        return std::nullopt;
    }
    return moment;
}

} // namespace

// Reads pairs of number and unit from left to right and adds them up: "1h30m" gives 1 * 3600 + 30
// * 60 = 5400. A number may exceed its unit's usual range, so "90m" is 5400 too. "0s" gives 0,
// which is distinct from the -1 for failure; the caller decides whether zero will do.
long long ParseDuration(const std::string& text)
{
    // Hours, minutes and seconds, each at most once and in that order.
    constexpr std::string_view kUnits = "hms";
    // Parallel to kUnits: the position of a unit's letter picks its factor.
    constexpr long long kFactor[] = {3600, 60, 1};
    long long total = 0;
    std::size_t nextUnit = 0;
    std::size_t i = 0;
    if (text.empty()) {
        return -1;
    }
    while (i < text.size()) {
        long long value = 0;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            // Tested after each digit, so a long run of digits stops here before value can
            // overflow.
            if (value > kMaxDurationSeconds) {
                return -1;
            }
            ++i;
        }
        if (i == start || i == text.size()) {
            return -1; // no digits, or digits without a unit
        }
        // Searching from nextUnit enforces the order and forbids repeats: after "m" only "s" is
        // left, so "30m1h" and "5m5m" both fail.
        const auto unit = kUnits.find(text[i], nextUnit);
        if (unit == std::string_view::npos) {
            return -1;
        }
        total += value * kFactor[unit];
        // Parts that each keep within the maximum can still exceed it together.
        if (total > kMaxDurationSeconds) {
            return -1;
        }
        nextUnit = unit + 1;
        ++i;
    }
    return total;
}

// Works in stages that build on each other: collect the options, answer help or version, refuse
// bad combinations, convert the values, check the limits. The first problem met ends the parse, so
// one message is reported even when several things are wrong.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::time_t now)
{
    CommandLine result;
    std::optional<std::string> values[kOptions.size()];
    bool seen[kOptions.size()] = {};
    // Resets result before setting the error, so a problem found halfway leaves no partly filled
    // command behind.
    auto fail = [&result](std::string error) {
        result = CommandLine {};
        result.error = std::move(error);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name;
        std::optional<std::string> inlineValue;
        if (arg == "/?" || arg == "-h" || arg == "-?") {
            name = "help";
        } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            name = arg.substr(2);
            // The cut is at the first equals sign, so a value may contain others. "--at=" carries
            // an empty value, which counts as given and fails later in ParseAt.
            const auto equals = name.find('=');
            if (equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
        } else {
            return fail("unexpected argument '" + arg + "' (see --help)");
        }
        std::string error;
        const OptionInfo* info = FindOption(name, error);
        if (info == nullptr) {
            return fail(error);
        }
        // Messages from here on use the full name, so a shortened "--post" is reported as
        // "--postpone".
        const std::string full = "--" + std::string(info->name);
        const auto index = static_cast<std::size_t>(info - kOptions.data());
        // Shortened and full names lead to the same index, so "--in 5m --i 10m" counts as a
        // repeat.
        if (seen[index]) {
            return fail("option '" + full + "' is given twice");
        }
        seen[index] = true;
        if (info->takesValue) {
            if (inlineValue) {
                values[index] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, and the increment keeps the
                // loop from reading it again: in "--at --in" the text "--in" becomes the value of
                // --at.
                values[index] = args[++i];
            } else {
                return fail("option '" + full + "' needs a value");
            }
        } else if (inlineValue) {
            return fail("option '" + full + "' takes no value");
        }
    }

    auto has = [&seen](Option option) { return seen[static_cast<std::size_t>(option)]; };
    // Dereferences without a test, so call it only after has() is true and for an option that
    // takes a value; the loop has stored one by then.
    auto value = [&values](Option option) { return *values[static_cast<std::size_t>(option)]; };
    // Help, then version, win over other options and over bad combinations, but not over errors
    // from the loop: "--help --cancel --status" gives Help, "--help --cancel=1" an error.
    if (has(Option::Help)) {
        result.kind = CommandLine::Kind::Help;
        return result;
    }
    if (has(Option::Version)) {
        result.kind = CommandLine::Kind::Version;
        return result;
    }

    // --at and --in count as one command together, since their clash has a message of its own
    // below.
    const int commands = (has(Option::At) || has(Option::In) ? 1 : 0) + (has(Option::Cancel) ? 1 : 0)
        + (has(Option::Postpone) ? 1 : 0) + (has(Option::Status) ? 1 : 0);
    if (has(Option::At) && has(Option::In)) {
        return fail("--at and --in cannot be used together");
    }
    if (commands > 1) {
        return fail("give one of --at or --in, --cancel, --postpone and --status");
    }
    if (has(Option::Action) && !has(Option::At) && !has(Option::In)) {
        return fail("--action needs --at or --in");
    }
    // --action on its own was refused above, so no option was given at all and the default kind,
    // Window, stands.
    if (commands == 0) {
        return result;
    }

    InstanceCommand& command = result.command;
    std::string error;
    if (has(Option::At) || has(Option::In)) {
        command.kind = InstanceCommand::Kind::Start;
        // Without --action the schedule powers off whatever the window shows: the same line does the same thing.
        command.action = PowerAction::PowerOff;
        if (has(Option::Action)) {
            command.action = FindAction(value(Option::Action), error);
            if (!command.action) {
                return fail(error);
            }
        }
        if (has(Option::At)) {
            const auto moment = ParseAt(value(Option::At), now, error);
            if (!moment) {
                return fail(error);
            }
            command.moment = *moment;
        } else {
            // Zero passes this test, unlike the one for --postpone: "--in 0s" sets the moment to
            // now.
            const long long seconds = ParseDuration(value(Option::In));
            if (seconds < 0) {
                return fail("--in '" + value(Option::In) + "' is no duration: use 90m, 45s, 2h or 1h30m ("
                            + kDurationLimit + ")");
            }
            command.moment = now + static_cast<std::time_t>(seconds);
            // The copy that carries it out counts from its own now: a slow start-up does not eat the time.
            command.relative = true;
            command.seconds = static_cast<int>(seconds);
        }
    } else if (has(Option::Postpone)) {
        command.kind = InstanceCommand::Kind::Postpone;
        const long long seconds = ParseDuration(value(Option::Postpone));
        if (seconds < 0) {
            return fail("--postpone '" + value(Option::Postpone) + "' is no duration: use 10m, 45s, 2h or 1h30m ("
                        + kDurationLimit + ")");
        }
        if (seconds == 0) {
            return fail("--postpone needs a duration longer than zero");
        }
        command.seconds = static_cast<int>(seconds);
    } else if (has(Option::Cancel)) {
        command.kind = InstanceCommand::Kind::Cancel;
    } else {
        command.kind = InstanceCommand::Kind::Status;
    }
    // The running copy checks the same limits; they hold here first, so that nothing is sent in vain.
    if (std::string limit = CommandLimitError(command); !limit.empty()) {
        return fail(std::move(limit));
    }
    result.kind = CommandLine::Kind::Command;
    return result;
}

bool CommandLineMayOpenWindow(const std::vector<std::string>& args, std::time_t now)
{
    const CommandLine line = ParseCommandLine(args, now);
    // Wrong input also leaves kind at Window, so without the test of error it would pass for a
    // plain start.
    return line.error.empty()
        && (line.kind == CommandLine::Kind::Window
            || (line.kind == CommandLine::Kind::Command && line.command.kind == InstanceCommand::Kind::Start));
}

// Written by hand, apart from kOptions and the list of actions, so a change to either has to be
// repeated here.
std::string CommandLineHelp()
{
    return "Usage: Velquist [option...]\n"
           "Without options, opens the window (or brings the running copy's window forward).\n"
           "\n"
           "  --at TIME           start a schedule at TIME: 23:30 (today, or tomorrow once it has passed)\n"
           "                      or \"2026-12-24 23:30\"\n"
           "  --in DURATION       start a schedule DURATION from now: 90m, 45s, 2h, 1h30m\n"
           "  --action ACTION     with --at or --in: poweroff (the default), restart, sleep, hibernate,\n"
           "                      logoff or lock\n"
           "  --cancel            stop the running copy's schedule\n"
           "  --postpone DURATION move the running copy's schedule later by DURATION\n"
           "  --status            print the schedule and the time left, or \"No schedule.\"\n"
           "                      (exit code 0 with a schedule, 1 without)\n"
           "  --help              print this help\n"
           "  --version           print the version\n"
           "\n"
           "A schedule started from the command line runs in the window's copy, as the Start button's.\n"
           "Wrong input: a message on standard error and exit code 2.";
}

// A moment already reached shows as "in 0s" and not as a negative time. With 5400 seconds left the
// line ends in "in 1h30m0s."
std::string StatusLine(PowerAction action, std::time_t moment, std::time_t now)
{
    const long long left = moment > now ? static_cast<long long>(moment - now) : 0;
    return std::string(ActionLabel(action)) + " at " + FormatMoment(moment) + ", in " + FormatDuration(left) + ".";
}

} // namespace velquist
