#pragma once

#include "ports/INetworkState.h"

namespace velquist {

// The connectivity that NetworkManager reports on the system bus; offline only when it says there is none.
// Without NetworkManager (or when it does not answer in time) the state is unknown, which counts as connected.
class CNetworkManagerState final : public INetworkState {
public:
    bool IsConnected() override;
};

} // namespace velquist
