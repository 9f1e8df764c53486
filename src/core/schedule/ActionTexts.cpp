#include "ActionTexts.h"

#include "ScheduleTexts.h"

#include <cstdio>

namespace velquist {

namespace {

struct ActionWords {
    PowerAction action;
    std::string_view label; // the action box, and the start of every text but Power off's
    std::string_view lowerNoun; // inside the first status line
    std::string_view verb; // "The system refused to <verb>."
    std::string_view verbObject; // "The system refused to <verbObject>."
    std::string_view object; // "<program> is blocking <object>"
};

constexpr ActionWords kWords[] = {
    {PowerAction::PowerOff, "Power off", "shutdown", "power off", "power off the computer", "the power-off"},
    {PowerAction::Restart, "Restart", "restart", "restart", "restart the computer", "the restart"},
    {PowerAction::Sleep, "Sleep", "sleep", "sleep", "put the computer to sleep", "sleep"},
    {PowerAction::Hibernate, "Hibernate", "hibernate", "hibernate", "hibernate the computer", "hibernation"},
    {PowerAction::LogOff, "Log off", "log off", "log off", "log off the session", "the log-off"},
    {PowerAction::Lock, "Lock", "lock", "lock", "lock the session", "the lock"},
};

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
    return Words(action).label;
}

std::string ActionNoun(PowerAction action)
{
    return action == PowerAction::PowerOff ? "Shutdown" : std::string(Words(action).label);
}

std::string_view ActionLowerNoun(PowerAction action)
{
    return Words(action).lowerNoun;
}

std::string InitialStatus(PowerAction action)
{
    return "Choose the " + std::string(ActionLowerNoun(action)) + " date and time then click 'Start Timer'";
}

std::string ScheduledStatus(PowerAction action)
{
    return ActionNoun(action) + " scheduled for specified time.";
}

std::string StoppedStatus(PowerAction action)
{
    return ActionNoun(action) + " timer stopped as requested.";
}

std::string BalloonText(PowerAction action, int seconds)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s will be initiated in %d seconds.  Click here to abort",
                  ActionNoun(action).c_str(), seconds);
    return buffer;
}

std::string CountdownStatus(PowerAction action, int seconds)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s in %d seconds...", ActionNoun(action).c_str(), seconds);
    return buffer;
}

std::string AbortedStatus(PowerAction action)
{
    return ActionNoun(action) + " aborted as requested";
}

std::string RefusedStatus(PowerAction action)
{
    return "The system refused to " + std::string(Words(action).verb) + ".";
}

std::string RefusedMessage(PowerAction action)
{
    return "The system refused to " + std::string(Words(action).verbObject) + ".";
}

std::string AlreadyRequested(PowerAction action)
{
    return "The system has already been asked to " + std::string(Words(action).verb) + ".";
}

namespace {

std::string ClockText(std::time_t moment, const ILocalTime& zone)
{
    std::tm local {};
    zone.ToLocal(moment, local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
    return clock;
}

} // namespace

std::string PostponedStatus(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone)
{
    return ActionNoun(action) + " postponed to " + MomentText(moment, now, zone) + ".";
}

std::string DoneStatus(PowerAction action, std::time_t when, const ILocalTime& zone)
{
    return ActionNoun(action) + " requested at " + ClockText(when, zone) + ".";
}

std::string BlockedText(PowerAction action, const std::string& program, const std::string& why)
{
    return program + " is blocking " + std::string(Words(action).object) + (why.empty() ? "." : ": " + why);
}

} // namespace velquist
