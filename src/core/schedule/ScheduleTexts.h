#pragma once

#include "ResumePolicy.h"
#include "ports/ILocalTime.h"
#include "ports/PowerAction.h"
#include "views/ICountdownView.h"

#include <ctime>
#include <string>
#include <vector>

namespace velquist {

// The texts of the countdown window, the postponement, the missed schedule, the tray tip and the Options check
// boxes: one copy, for both front ends.

// The moment as the user reads it: "23:30" on the day of now, else "23:30 on 11 June".
std::string MomentText(std::time_t moment, std::time_t now, const ILocalTime& zone);

// The countdown window's title and buttons for the action: "Power-off warning", ..., "Power off now" for Power
// off, "Restart warning", ..., "Restart now" for Restart.
CountdownLabels CountdownLabelsFor(PowerAction action);
// "Power-off in 17 seconds", "Restart in 17 seconds".
std::string CountdownText(PowerAction action, int secondsLeft);

// The notice's action, where the notification server offers actions.
std::string PostponeActionText(int minutes);

// The schedule ended as missed: the message box, the status line and the line in the run's log.
// "The shutdown time 23:30 passed while the computer was asleep. Nothing was done." (the restart time, ...).
std::string MissedMessage(PowerAction action, const std::string& momentText, MissCause cause);
std::string MissedStatus(PowerAction action, const std::string& momentText, MissCause cause);
std::string MissedLogLine(PowerAction action, std::time_t moment, std::time_t now, MissCause cause,
                          const ILocalTime& zone);

// The tray icon's tip while a schedule runs: the moment and the time left (which changes once a minute).
// "Velquist\nShutdown at 23:30 (12 minutes left)".
std::string ScheduledTip(const std::string& appTitle, PowerAction action, std::time_t moment, std::time_t now,
                         const ILocalTime& zone);

// Shown by the system beside the inhibitor that keeps the computer awake.
// "A shutdown is scheduled for 23:30".
std::string KeepAwakeReason(PowerAction action, const std::string& momentText);

// The --status line of a schedule: "Restart at 2026-12-24 23:30:00, in 1h29m40s."
std::string StatusLine(PowerAction action, std::time_t moment, std::time_t now, const ILocalTime& zone);
inline constexpr const char* kNoSchedule = "No schedule.";

} // namespace velquist
