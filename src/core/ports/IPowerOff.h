#pragma once

#include <string>

namespace velquist {

struct PowerOffResult {
    bool requested = false; // the system accepted the request and is powering off
    std::string reason; // why it refused, in the system's words, when it did
};

// Asks the operating system to power the computer off at once, without asking the user.
class IPowerOff {
public:
    virtual ~IPowerOff() = default;
    virtual PowerOffResult RequestPowerOff() = 0;
};

// The request every caller uses; set once at start-up (tests set their own). Until then every request is
// refused, so that nothing but the program itself can power the machine off.
IPowerOff& PowerOff();
void SetPowerOff(IPowerOff* powerOff);

} // namespace velquist
