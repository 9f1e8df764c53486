/*
 * Turns an action, a moment and the current time into the sentences shown in the countdown window,
 * tray tip, status line, message box and log. The functions keep no state: the caller passes in
 * the time and the zone, so one reading of the clock can serve several texts. User-facing texts go
 * through FormatText and FormatPlural with a TextId, while the log line and the --status line are
 * put together here in fixed English. MomentText supplies the short form of a moment, which
 * callers hand on to the missed and keep-awake texts.
 */
#include "ScheduleTexts.h"

#include "ActionTexts.h"
#include "base/Texts.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace velquist {

namespace {

// Indexed by tm_mon, which counts from 0 for January, so the order must stay that of the calendar.
constexpr TextId kMonths[]
    = {TextId::MonthJanuary,   TextId::MonthFebruary, TextId::MonthMarch,    TextId::MonthApril,
       TextId::MonthMay,       TextId::MonthJune,     TextId::MonthJuly,     TextId::MonthAugust,
       TextId::MonthSeptember, TextId::MonthOctober,  TextId::MonthNovember, TextId::MonthDecember};

// Puts a zero before a single digit: 5 becomes "05", while 30 stays as it is.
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

} // namespace

// Gives only the clock time when the moment falls on the same local day as now, adds day and month
// within the same year, and adds the year beyond that. A time the zone cannot convert gives "?".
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
    const std::string_view month = Text(kMonths[at.tm_mon]);
    return at.tm_year == today.tm_year
        ? FormatText(TextId::MomentOtherDay, {clock, at.tm_mday, month})
        : FormatText(TextId::MomentOtherYear, {clock, at.tm_mday, month, at.tm_year + 1900});
}

namespace {

// "Power-off" (the window's name for it), else the action's label.
std::string CountdownNoun(PowerAction action)
{
    return std::string(action == PowerAction::PowerOff ? Text(TextId::CountdownPowerOffNoun) : ActionLabel(action));
}

} // namespace

// The title uses the countdown's noun and the last button the action's label, which differ for
// PowerOff.
CountdownLabels CountdownLabelsFor(PowerAction action)
{
    CountdownLabels labels {FormatText(TextId::CountdownTitle, {CountdownNoun(action)}),
                            std::string(Text(TextId::CountdownAbort)),
                            std::string(Text(TextId::CountdownPostpone)),
                            FormatText(TextId::CountdownActNow, {ActionLabel(action)}),
                            {}};
    // Each choice carries its minutes beside its label; the number, not the text, is what a
    // postponement works with.
    for (const int minutes : {5, 10, 30, 60}) {
        labels.postponeChoices.push_back({minutes, FormatPlural(TextId::CountdownMinutes, minutes, {minutes})});
    }
    return labels;
}

// The seconds are passed twice: once to choose the plural form and once as a value to fill in.
std::string CountdownText(PowerAction action, int secondsLeft)
{
    return FormatPlural(TextId::CountdownLine, secondsLeft, {CountdownNoun(action), secondsLeft});
}

std::string PostponeActionText(int minutes)
{
    return FormatPlural(TextId::NoticePostpone, minutes, {minutes});
}

std::string MissedMessage(PowerAction action, const std::string& momentText, MissCause cause)
{
    return FormatText(cause == MissCause::Asleep ? TextId::MissedAsleepMessage : TextId::MissedClockMessage,
                      {ActionLowerNoun(action), momentText});
}

std::string MissedStatus(PowerAction action, const std::string& momentText, MissCause cause)
{
    return FormatText(cause == MissCause::Asleep ? TextId::MissedAsleepStatus : TextId::MissedClockStatus,
                      {ActionLowerNoun(action), momentText});
}

// Writes both times in full with date and seconds, so that the log shows how late the moment was
// seen. A time that cannot be converted is logged as "?" and the rest of the line is kept.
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
    return Join({"Schedule missed: ", ActionLowerNounInLog(action), " time ", stamp(moment), ", seen at ", stamp(now),
                 cause == MissCause::Asleep ? " after a sleep" : " after a clock change", "; nothing was done."});
}

// Gives the time left in whole minutes, so the text stays the same between two minute changes and
// UpdateTip can skip the repeats.
std::string ScheduledTip(const std::string& appTitle, PowerAction action, std::time_t moment, std::time_t now,
                         const ILocalTime& zone)
{
    // Rounds up: 61 seconds left give (61 + 59) / 60 = 2 minutes, and 1 second still gives 1. Only
    // a moment that is reached or past gives 0, which reads as due now.
    const long long minutes = moment > now ? (static_cast<long long>(moment - now) + 59) / 60 : 0;
    std::string left;
    // From 60 minutes on, the tip switches to hours: 3541 seconds round up to 60 minutes, shown as
    // 1 hour and "00".
    if (minutes >= 60) {
        left = FormatText(TextId::TipHoursLeft, {minutes / 60, Pad2(minutes % 60)});
    } else if (minutes >= 1) {
        left = FormatPlural(TextId::TipMinutesLeft, minutes, {minutes});
    } else {
        left = Text(TextId::TipDueNow);
    }
    return appTitle + "\n"
        + FormatText(TextId::TipScheduled, {ActionNoun(action), MomentText(moment, now, zone), left});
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

// Leaves out leading units that are zero but keeps those in the middle: 5380 seconds give
// "1h29m40s", 3605 give "1h0m5s" and 40 give "40s".
std::string FormatDuration(long long seconds)
{
    std::string text;
    if (seconds >= 3600) {
        text += std::to_string(seconds / 3600) + "h";
    }
    if (seconds >= 60) {
        // The remainder by 60 takes off the minutes already counted as hours.
        text += std::to_string(seconds / 60 % 60) + "m";
    }
    return text + std::to_string(seconds % 60) + "s";
}

} // namespace

// A moment already past, as during a countdown, gives "in 0s" and not a negative duration.
std::string StatusLine(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    const long long left = moment > now ? static_cast<long long>(moment - now) : 0;
    return std::string(ActionLabel(action)) + " at " + FormatMoment(moment, zone) + ", in " + FormatDuration(left)
        + ".";
}

std::string KeepAwakeReason(PowerAction action, const std::string& momentText)
{
    return FormatText(TextId::KeepAwakeReason, {ActionLowerNoun(action), momentText});
}

} // namespace velquist
