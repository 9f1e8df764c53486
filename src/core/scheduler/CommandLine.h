#pragma once

#include "ports/IInstanceChannel.h"
#include "schedule/MomentLimits.h"
#include "schedule/ScheduleTexts.h"

#include <ctime>
#include <string>
#include <vector>

namespace velquist {

// What the command line asks for. Options are "--name value" or "--name=value"; a name may be shortened
// while it stays unique ("--stat").
struct CommandLine {
    enum class Kind {
        Window, // no option: open the window (or bring the running copy's forward)
        Help,
        Version,
        Command, // a command for the running copy: Start, Cancel, Postpone or Status
    };
    Kind kind = Kind::Window;
    InstanceCommand command;
    std::string error; // wrong input: the one line for standard error (exit code 2); nothing else is set
};

// args: the arguments after the program's path. now: the moment --at and --in count from.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::time_t now);

// Whether the command line may need a window of this process: a start without options or with a schedule to
// start (when no copy runs yet), or the updater's switch. Help, version, wrong input and the commands for the
// running copy never do, so that they work without a display.
bool CommandLineMayOpenWindow(const std::vector<std::string>& args, std::time_t now);

// "90m", "45s", "2h", "1h30m": the seconds, or -1 when the text is no such duration or longer than the maximum.
long long ParseDuration(const std::string& text);

// The help text, lines joined by "\n".
std::string CommandLineHelp();

} // namespace velquist
