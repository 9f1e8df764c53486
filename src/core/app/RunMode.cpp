#include "RunMode.h"

namespace velquist {

RunMode DecideRunMode(std::string_view applicationName, std::string_view commandLine)
{
    if (applicationName == "VelquistDownload" || commandLine.find("-download") != std::string_view::npos) {
        return RunMode::Updater;
    }
    return RunMode::Normal;
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

} // namespace velquist
