#pragma once

#include <string>

namespace velquist {

class IApplicationWindows {
public:
    virtual ~IApplicationWindows() = default;
    // Asks every window whose title is exactly title to close (another copy of the program included).
    // True when at least one was asked.
    virtual bool CloseApplicationWindows(const std::string& title) = 0;
};

} // namespace velquist
