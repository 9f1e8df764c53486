#pragma once

#include "ports/IProgramLauncher.h"

namespace velquist {

// Starts a program by its full path with CreateProcessW (never looked up in PATH), detached from this process.
class CWinProgramLauncher final : public IProgramLauncher {
public:
    bool Start(const std::string& program, const std::string& workingFolder) override;
    // The process is made suspended, and runs only when the file it was made from is held's (by its volume and
    // file index); otherwise it is ended before its first instruction.
    bool StartHeld(const std::string& program, const std::string& workingFolder, IOutputFile& held) override;
    // Waits for the started process for up to watch: still running, ended with exit code 0, or anything else.
    WatchOutcome StartAndWatch(const std::string& program, const std::string& workingFolder,
                               std::chrono::milliseconds watch) override;
};

} // namespace velquist
