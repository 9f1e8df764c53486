/*
 * Keeps the process-wide network state behind an atomic pointer that does not own its object;
 * setting null brings back the fallback, which always reports connected.
 */
#include "INetworkState.h"

#include <atomic>

namespace velquist {

namespace {

class CAlwaysConnected final : public INetworkState {
public:
    bool IsConnected() override { return true; }
};

CAlwaysConnected g_alwaysConnected;
std::atomic<INetworkState*> g_state {&g_alwaysConnected};

} // namespace

INetworkState& NetworkState()
{
    return *g_state.load();
}

void SetNetworkState(INetworkState* state)
{
    g_state.store(state != nullptr ? state : &g_alwaysConnected);
}

} // namespace velquist
