#pragma once

#include "ports/IPowerOff.h"

#include <string>

namespace velquist {

// Powers off through systemd-logind on the system bus (PowerOff, not interactive), else through
// ConsoleKit's PowerOff, else with "systemctl poweroff". A path that is absent is passed over; the
// refusals of those present make up the reason.
class CLogindPowerOff final : public IPowerOff {
public:
    // systemctl: the program of the last path, looked up in PATH unless it is absolute.
    explicit CLogindPowerOff(std::string systemctl = "systemctl");

    PowerOffResult RequestPowerOff() override;

private:
    std::string m_strSystemctl;
};

} // namespace velquist
