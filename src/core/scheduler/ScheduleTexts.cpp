/*
 * Builds the wording for a scheduled shutdown: its moment, countdown, postponement, missed
 * schedule, log line and tray tip. The functions keep no state; where the current time or the zone
 * matters, the caller passes it in. MomentText gives a moment its short form, which ScheduledTip
 * embeds itself, while the missed and keep-awake texts take a moment that is already formatted.
 */
#include "ScheduleTexts.h"

namespace velquist {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Pads to at least two digits. The value must not be negative: -5 would come out as "0-5".
std::string Pad2(long long value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string Plural(long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Gives only as much date as is needed to tell the moment from now: "22:05" today, "22:05 on 3
// March" later this year, "22:05 on 3 March 2031" in another year. The result is "?" when either
// time has no local fields.
std::string MomentText(std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    std::tm at {};
    std::tm today {};
    if (!zone.ToLocal(moment, at) || !zone.ToLocal(now, today)) {
        return "?";
    }
    const std::string clock = Pad2(at.tm_hour) + ":" + Pad2(at.tm_min);
    // The day of the year repeats every year, so the year has to match as well.
    if (at.tm_year == today.tm_year && at.tm_yday == today.tm_yday) {
        return clock;
    }
    std::string text = clock + " on " + std::to_string(at.tm_mday) + " " + kMonths[at.tm_mon];
    if (at.tm_year != today.tm_year) {
        text += " " + std::to_string(at.tm_year + 1900);
    }
    return text;
}

CountdownLabels PowerOffCountdownLabels()
{
    return {"Power-off warning",
            "Abort",
            "Postpone",
            "Power off now",
            {{5, "5 minutes"}, {10, "10 minutes"}, {30, "30 minutes"}, {60, "60 minutes"}}};
}

std::string PowerOffCountdownText(int secondsLeft)
{
    return "Power-off in " + Plural(secondsLeft, "second", "seconds");
}

std::string PostponeActionText(int minutes)
{
    return "Postpone " + Plural(minutes, "minute", "minutes");
}

std::string MissedMessage(const std::string& momentText, MissCause cause)
{
    if (cause == MissCause::Asleep) {
        return "The shutdown time " + momentText + " passed while the computer was asleep. Nothing was done.";
    }
    return "The shutdown time " + momentText + " passed when the clock was changed. Nothing was done.";
}

std::string MissedStatus(const std::string& momentText, MissCause cause)
{
    if (cause == MissCause::Asleep) {
        return "Missed: the shutdown time " + momentText + " passed while the computer was asleep.";
    }
    return "Missed: the shutdown time " + momentText + " passed when the clock was changed.";
}

std::string MissedLogLine(std::time_t moment, std::time_t now, MissCause cause, const ILocalTime& zone)
{
    // A log line is read long after it was written, so the stamp carries the full date and the
    // seconds whatever the current day is, as in "2031-03-03 22:05:09".
    auto stamp = [&zone](std::time_t value) {
        std::tm fields {};
        if (!zone.ToLocal(value, fields)) {
            return std::string("?");
        }
        return std::to_string(fields.tm_year + 1900) + "-" + Pad2(fields.tm_mon + 1) + "-" + Pad2(fields.tm_mday) + " "
            + Pad2(fields.tm_hour) + ":" + Pad2(fields.tm_min) + ":" + Pad2(fields.tm_sec);
    };
    return "Schedule missed: shutdown time " + stamp(moment) + ", seen at " + stamp(now)
        + (cause == MissCause::Asleep ? " after a sleep" : " after a clock change") + "; nothing was done.";
}

std::string ScheduledTip(const std::string& appTitle, std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    // Rounds up to whole minutes, so "due now" appears only once the moment is reached: 1 second
    // gives 1 minute, 61 seconds give (61 + 59) / 60 = 2, and 3541 seconds already read "1 h 00
    // min left".
    const long long minutes = moment > now ? (static_cast<long long>(moment - now) + 59) / 60 : 0;
    std::string left;
    if (minutes >= 60) {
        left = std::to_string(minutes / 60) + " h " + Pad2(minutes % 60) + " min left";
    } else if (minutes >= 1) {
        left = Plural(minutes, "minute", "minutes") + " left";
    } else {
        left = "due now";
    }
    return appTitle + "\nShutdown at " + MomentText(moment, now, zone) + " (" + left + ")";
}

std::string KeepAwakeReason(const std::string& momentText)
{
    return "A shutdown is scheduled for " + momentText;
}

} // namespace velquist
