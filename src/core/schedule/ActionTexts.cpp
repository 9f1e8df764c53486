/*
 * Turns a power action into the sentences shown for it. One table maps each action to text ids;
 * Words finds the row, Text turns an id into words, and FormatText puts them into a sentence
 * pattern. Only ids are kept here, so each call looks its words up afresh and no call depends on
 * an earlier one. The session also compares the first status line with its current one, so the
 * same action must give the same text again.
 */
#include "ActionTexts.h"

#include "ScheduleTexts.h"
#include "base/Texts.h"

#include <cstdio>

namespace velquist {

namespace {

struct ActionWords {
    PowerAction action;
    TextId label; // the action box, and the start of every text but Power off's
    TextId lowerNoun; // inside the first status line
    TextId verb; // "The system refused to <verb>."
    TextId verbObject; // "The system refused to <verbObject>."
    TextId object; // "<program> is blocking <object>"
};

// Rows are filled by position and five fields share one type, so two swapped ids would still
// compile. Power off stays first because Words falls back on row 0.
constexpr ActionWords kWords[] = {
    {PowerAction::PowerOff, TextId::ActionPowerOff, TextId::LowerPowerOff, TextId::VerbPowerOff,
     TextId::VerbObjectPowerOff, TextId::BlockedPowerOff},
    {PowerAction::Restart, TextId::ActionRestart, TextId::LowerRestart, TextId::VerbRestart, TextId::VerbObjectRestart,
     TextId::BlockedRestart},
    {PowerAction::Sleep, TextId::ActionSleep, TextId::LowerSleep, TextId::VerbSleep, TextId::VerbObjectSleep,
     TextId::BlockedSleep},
    {PowerAction::Hibernate, TextId::ActionHibernate, TextId::LowerHibernate, TextId::VerbHibernate,
     TextId::VerbObjectHibernate, TextId::BlockedHibernate},
    {PowerAction::LogOff, TextId::ActionLogOff, TextId::LowerLogOff, TextId::VerbLogOff, TextId::VerbObjectLogOff,
     TextId::BlockedLogOff},
    {PowerAction::Lock, TextId::ActionLock, TextId::LowerLock, TextId::VerbLock, TextId::VerbObjectLock,
     TextId::BlockedLock},
};

// An action without a row gets Power off's words, so the reference is valid for any input. It
// points into the static table and never dangles.
const ActionWords& Words(PowerAction action)
{
    for (const ActionWords& words : kWords) {
        if (words.action == action) {
            return words;
        }
    }
    return kWords[0];
}

} // namespace

std::string_view ActionLabel(PowerAction action)
{
    return Text(Words(action).label);
}

std::string ActionNoun(PowerAction action)
{
    return std::string(Text(action == PowerAction::PowerOff ? TextId::NounShutdown : Words(action).label));
}

std::string_view ActionLowerNoun(PowerAction action)
{
    return Text(Words(action).lowerNoun);
}

std::string_view ActionLowerNounInLog(PowerAction action)
{
    // Reads the entry's English field directly; going through Text would not fix the language.
    return TextEntryOf(Words(action).lowerNoun).english;
}

std::string InitialStatus(PowerAction action)
{
    return FormatText(TextId::StatusInitial, {ActionLowerNoun(action)});
}

std::string ScheduledStatus(PowerAction action)
{
    return FormatText(TextId::StatusScheduled, {ActionNoun(action)});
}

std::string StoppedStatus(PowerAction action)
{
    return FormatText(TextId::StatusStopped, {ActionNoun(action)});
}

std::string BalloonText(PowerAction action, int seconds)
{
    return FormatText(TextId::NoticeText, {ActionNoun(action), seconds});
}

std::string CountdownStatus(PowerAction action, int seconds)
{
    return FormatText(TextId::StatusCountdown, {ActionNoun(action), seconds});
}

std::string AbortedStatus(PowerAction action)
{
    return FormatText(TextId::StatusAborted, {ActionNoun(action)});
}

std::string RefusedStatus(PowerAction action)
{
    return FormatText(TextId::StatusRefused, {Text(Words(action).verb)});
}

// Shares its pattern with RefusedStatus, so a change to StatusRefused alters both; only the
// inserted words differ.
std::string RefusedMessage(PowerAction action)
{
    return FormatText(TextId::StatusRefused, {Text(Words(action).verbObject)});
}

std::string AlreadyRequested(PowerAction action)
{
    return FormatText(TextId::StatusAlreadyRequested, {Text(Words(action).verb)});
}

namespace {

std::string ClockText(std::time_t moment, const ILocalTime& zone)
{
    std::tm local {};
    zone.ToLocal(moment, local);
    char clock[16];
    // Pads to two digits, so 9:05 becomes "09:05": five characters and the terminator, well within
    // the buffer.
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
    return clock;
}

} // namespace

std::string PostponedStatus(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    return FormatText(TextId::StatusPostponed, {ActionNoun(action), MomentText(moment, now, zone)});
}

// Gives only the clock time, unlike PostponedStatus, whose moment may fall on another day.
std::string DoneStatus(PowerAction action, std::time_t when, const ILocalTime& zone)
{
    return FormatText(TextId::StatusDone, {ActionNoun(action), ClockText(when, zone)});
}

std::string BlockedText(PowerAction action, const std::string& program, const std::string& why)
{
    const std::string_view object = Text(Words(action).object);
    // An empty reason selects the pattern with two values; otherwise the reason goes in as the
    // third.
    return why.empty() ? FormatText(TextId::StatusBlocked, {program, object})
                       : FormatText(TextId::StatusBlockedBecause, {program, object, why});
}

} // namespace velquist
