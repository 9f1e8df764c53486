#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquist {

enum class RunMode { Normal, Updater };

// Updater mode when the application name is "VelquistDownload" exactly, or the command line holds
// "-download" anywhere (case-sensitive, also inside a longer word).
RunMode DecideRunMode(std::string_view applicationName, std::string_view commandLine);

// The same decision for another running process of the program, from its application name (its program file's
// name without extension) and its arguments (the program's path first).
bool ProcessInUpdaterMode(const std::string& applicationName, const std::vector<std::string>& argv);

// The command line as the process received it after the program's path: the arguments joined by blanks.
std::string JoinCommandLine(int argc, const char* const* argv);
// The same of a process's arguments, the program's path first.
std::string JoinCommandLine(const std::vector<std::string>& argv);

} // namespace velquist
