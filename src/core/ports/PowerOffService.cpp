/*
 * Keeps the process-wide power-off port in an atomic pointer that is never null: before one is
 * set, or after nullptr, requests are answered with failure and a reason.
 */
#include "IPowerOff.h"

#include <atomic>

namespace velquist {

namespace {

class CNoPowerOff final : public IPowerOff {
public:
    PowerOffResult RequestPowerOff() override { return {false, "No way to power off the computer is configured."}; }
};

CNoPowerOff g_noPowerOff;
std::atomic<IPowerOff*> g_powerOff {&g_noPowerOff};

} // namespace

IPowerOff& PowerOff()
{
    return *g_powerOff.load();
}

void SetPowerOff(IPowerOff* powerOff)
{
    g_powerOff.store(powerOff != nullptr ? powerOff : &g_noPowerOff);
}

} // namespace velquist
