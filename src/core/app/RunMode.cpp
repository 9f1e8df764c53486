/*
 * Picks the run mode from the program's name and its joined arguments, for this process or
 * another. Joining drops the first entry, so a program path that holds "-download" does not count.
 */
#include "RunMode.h"

namespace velquist {

RunMode DecideRunMode(std::string_view applicationName, std::string_view commandLine)
{
    if (applicationName == "VelquistDownload" || commandLine.find("-download") != std::string_view::npos) {
        return RunMode::Updater;
    }
    return RunMode::Normal;
}

bool ProcessInUpdaterMode(const std::string& applicationName, const std::vector<std::string>& argv)
{
    return DecideRunMode(applicationName, JoinCommandLine(argv)) == RunMode::Updater;
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    // An argc of zero or less gives an empty list and so an empty line.
    return JoinCommandLine(std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0)));
}

std::string JoinCommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    // The entries "velquist", "-a" and "b" give "-a b".
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

} // namespace velquist
