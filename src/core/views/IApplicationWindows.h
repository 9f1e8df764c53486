#pragma once

namespace velquist {

class IApplicationWindows {
public:
    virtual ~IApplicationWindows() = default;
    // Asks every window bearing the application title to close (another copy of the program included).
    // True when at least one was asked.
    virtual bool CloseApplicationWindows() = 0;
};

} // namespace velquist
