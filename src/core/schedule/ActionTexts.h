#pragma once

#include "ports/ILocalTime.h"
#include "ports/PowerAction.h"

#include <ctime>
#include <string>
#include <string_view>

namespace velquist {

// The name in the window's action box: "Power off", "Restart", ...
std::string_view ActionLabel(PowerAction action);
// The word that begins the window's texts: "Shutdown" for Power off (its texts stay as they always were),
// else the label ("Restart", "Log off").
std::string ActionNoun(PowerAction action);
// The same inside a sentence: "shutdown", "restart", "log off".
std::string_view ActionLowerNoun(PowerAction action);
// The same always in English, for the run's log, whose lines are a file format.
std::string_view ActionLowerNounInLog(PowerAction action);

// The texts that speak of the action: for Power off, the program's texts of old byte for byte.
std::string InitialStatus(PowerAction action); // "Choose the shutdown date and time then click 'Start Timer'"
std::string ScheduledStatus(PowerAction action); // "Shutdown scheduled for specified time."
std::string StoppedStatus(PowerAction action); // "Shutdown timer stopped as requested."
std::string BalloonText(PowerAction action, int seconds);
std::string CountdownStatus(PowerAction action, int seconds);
std::string AbortedStatus(PowerAction action); // "Shutdown aborted as requested"
std::string RefusedStatus(PowerAction action); // "The system refused to power off."
std::string RefusedMessage(PowerAction action); // "The system refused to power off the computer."
// "Sleep requested at 23:40.": the system carried the action out and the session went on.
std::string DoneStatus(PowerAction action, std::time_t when, const ILocalTime& zone);
// "The system has already been asked to power off."
std::string AlreadyRequested(PowerAction action);
// "Shutdown postponed to 23:40.": the moment as MomentText gives it (its date too when not today).
std::string PostponedStatus(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone);
// "Firefox is blocking the restart: Downloads are in progress."
std::string BlockedText(PowerAction action, const std::string& program, const std::string& why);

} // namespace velquist
