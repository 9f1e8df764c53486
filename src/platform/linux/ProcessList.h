#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace velquist {

struct ProcessEntry {
    pid_t pid = 0;
    std::string exeName; // the base name of the running program file
    std::vector<std::string> args; // the command line, args[0] first
};

// The processes of the calling user as /proc shows them, this process left out.
std::vector<ProcessEntry> ListOwnUserProcesses();

// Sends SIGTERM to every other copy of the program programName (same user, same file name, not in updater
// mode), which closes its main window as its close box does. Returns how many were signalled.
int TerminateOtherCopies(const std::string& programName);

} // namespace velquist
