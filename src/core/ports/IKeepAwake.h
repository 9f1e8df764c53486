#pragma once

#include <string>

namespace velquist {

// Holds off automatic (idle) sleep with the system's standard means. A sleep the user asks for (the lid, a
// menu) still happens. Calls return at once; a system that refuses is not reported.
class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    // Holding again while held changes nothing. why: shown by the system's list of inhibitors, where it has one.
    virtual void Hold(const std::string& why) = 0;
    virtual void Release() = 0;
};

} // namespace velquist
