#pragma once

#include <string>

namespace velquist {

// Starts a program as a process of its own that outlives this one.
class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;

    // Starts program with no arguments in workingFolder (this process's folder when empty). True when it runs.
    virtual bool Start(const std::string& program, const std::string& workingFolder) = 0;
};

} // namespace velquist
