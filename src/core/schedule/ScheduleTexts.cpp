#include "ScheduleTexts.h"

#include "ActionTexts.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace velquist {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

std::string Pad2(long long value)
{
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

// The parts one after the other (a literal put before a temporary string trips GCC 12's -Wrestrict at -O3).
std::string Join(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

std::string Plural(long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string MomentText(std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    std::tm at {};
    std::tm today {};
    if (!zone.ToLocal(moment, at) || !zone.ToLocal(now, today)) {
        return "?";
    }
    const std::string clock = Pad2(at.tm_hour) + ":" + Pad2(at.tm_min);
    if (at.tm_year == today.tm_year && at.tm_yday == today.tm_yday) {
        return clock;
    }
    std::string text = clock + " on " + std::to_string(at.tm_mday) + " " + kMonths[at.tm_mon];
    if (at.tm_year != today.tm_year) {
        text += ' ';
        text += std::to_string(at.tm_year + 1900);
    }
    return text;
}

namespace {

// "Power-off" (the window's name for it), else the action's label.
std::string CountdownNoun(PowerAction action)
{
    return action == PowerAction::PowerOff ? "Power-off" : std::string(ActionLabel(action));
}

} // namespace

CountdownLabels CountdownLabelsFor(PowerAction action)
{
    return {CountdownNoun(action) + " warning",
            "Abort",
            "Postpone",
            Join({ActionLabel(action), " now"}),
            {{5, "5 minutes"}, {10, "10 minutes"}, {30, "30 minutes"}, {60, "60 minutes"}}};
}

std::string CountdownText(PowerAction action, int secondsLeft)
{
    return Join({CountdownNoun(action), " in ", Plural(secondsLeft, "second", "seconds")});
}

std::string PostponeActionText(int minutes)
{
    return "Postpone " + Plural(minutes, "minute", "minutes");
}

namespace {

// "the shutdown time 23:30 passed while the computer was asleep"
std::string MissedClause(PowerAction action, const std::string& momentText, MissCause cause)
{
    return Join(
        {"the ", ActionLowerNoun(action), " time ", momentText,
         cause == MissCause::Asleep ? " passed while the computer was asleep" : " passed when the clock was changed"});
}

} // namespace

std::string MissedMessage(PowerAction action, const std::string& momentText, MissCause cause)
{
    std::string text = MissedClause(action, momentText, cause) + ". Nothing was done.";
    text[0] = 'T';
    return text;
}

std::string MissedStatus(PowerAction action, const std::string& momentText, MissCause cause)
{
    return "Missed: " + MissedClause(action, momentText, cause) + ".";
}

std::string MissedLogLine(PowerAction action, std::time_t moment, std::time_t now, MissCause cause,
                          const ILocalTime& zone)
{
    auto stamp = [&zone](std::time_t value) {
        std::tm fields {};
        if (!zone.ToLocal(value, fields)) {
            return std::string("?");
        }
        return std::to_string(fields.tm_year + 1900) + "-" + Pad2(fields.tm_mon + 1) + "-" + Pad2(fields.tm_mday) + " "
            + Pad2(fields.tm_hour) + ":" + Pad2(fields.tm_min) + ":" + Pad2(fields.tm_sec);
    };
    return Join({"Schedule missed: ", ActionLowerNoun(action), " time ", stamp(moment), ", seen at ", stamp(now),
                 cause == MissCause::Asleep ? " after a sleep" : " after a clock change", "; nothing was done."});
}

std::string ScheduledTip(const std::string& appTitle, PowerAction action, std::time_t moment, std::time_t now,
                         const ILocalTime& zone)
{
    const long long minutes = moment > now ? (static_cast<long long>(moment - now) + 59) / 60 : 0;
    std::string left;
    if (minutes >= 60) {
        left = std::to_string(minutes / 60) + " h " + Pad2(minutes % 60) + " min left";
    } else if (minutes >= 1) {
        left = Plural(minutes, "minute", "minutes") + " left";
    } else {
        left = "due now";
    }
    return appTitle + "\n" + ActionNoun(action) + " at " + MomentText(moment, now, zone) + " (" + left + ")";
}

namespace {

std::string FormatMoment(std::time_t moment, const ILocalTime& zone)
{
    std::tm local {};
    zone.ToLocal(moment, local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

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

} // namespace

std::string StatusLine(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    const long long left = moment > now ? static_cast<long long>(moment - now) : 0;
    return std::string(ActionLabel(action)) + " at " + FormatMoment(moment, zone) + ", in " + FormatDuration(left)
        + ".";
}

std::string KeepAwakeReason(PowerAction action, const std::string& momentText)
{
    return Join({"A ", ActionLowerNoun(action), " is scheduled for ", momentText});
}

} // namespace velquist
