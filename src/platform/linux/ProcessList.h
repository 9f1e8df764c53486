#pragma once

#include <functional>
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

// True when process pid runs the very program file at programPath (a full path): its executable is that file
// (same device and inode), or was the file at exactly that path before it was deleted or replaced. A file of
// the same name elsewhere, or another file at that path now, does not count.
bool RunsProgram(pid_t pid, const std::string& programPath);

// Whether a process runs in updater mode, from its application name (its program file's name without
// extension) and its arguments (the program's path first); the core's run-mode decision answers it.
using UpdaterModeTest = std::function<bool(const std::string& applicationName, const std::vector<std::string>& argv)>;

// Sends SIGTERM to every other copy of the program at programPath (same user, the very program file, not in
// updater mode), which closes its main window as its close box does. Returns how many were signalled.
int TerminateOtherCopies(const std::string& programPath, const UpdaterModeTest& inUpdaterMode);

} // namespace velquist
