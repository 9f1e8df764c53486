#pragma once

#include "ports/IProgramLauncher.h"

namespace velquist {

// Starts a program by its full path in a session of its own; it outlives this process.
class CProgramLauncher final : public IProgramLauncher {
public:
    bool Start(const std::string& program, const std::string& workingFolder) override;
    WatchOutcome StartAndWatch(const std::string& program, const std::string& workingFolder,
                               std::chrono::milliseconds watch) override;
};

} // namespace velquist
