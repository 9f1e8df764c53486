#pragma once

#include "IFileOutput.h"

#include <chrono>
#include <string>

namespace velquist {

// Starts a program as a process of its own that outlives this one. Programs are named by their full path;
// a bare name is refused, never looked up in a search path.
class IProgramLauncher {
public:
    enum class WatchOutcome {
        Running, // still running when the watch ended
        ExitedOk, // ended with exit code 0 during the watch
        Failed, // could not be started, or ended otherwise during the watch
    };

    virtual ~IProgramLauncher() = default;

    // Starts program with no arguments in workingFolder (this process's folder when empty). True when it runs.
    virtual bool Start(const std::string& program, const std::string& workingFolder) = 0;

    // Starts program as Start does, but only from the very file that held (sealed) has open: a process made
    // from any other file is ended before it runs a line, and false is returned. A platform that cannot tell
    // the file a process was made from checks the name just before the start.
    virtual bool StartHeld(const std::string& program, const std::string& workingFolder, IOutputFile& held)
    {
        return held.StillAt(program) && Start(program, workingFolder);
    }

    // Starts program as Start does and watches it for up to watch. A platform that cannot watch a program
    // takes one that started for one that runs.
    virtual WatchOutcome StartAndWatch(const std::string& program, const std::string& workingFolder,
                                       std::chrono::milliseconds /*watch*/)
    {
        return Start(program, workingFolder) ? WatchOutcome::Running : WatchOutcome::Failed;
    }
};

} // namespace velquist
