#pragma once

#include "ports/INetworkState.h"

namespace velquist {

// The reachability that Qt learns from the desktop (NetworkManager or GLib); offline only when it says so.
class CQtNetworkState final : public INetworkState {
public:
    bool IsConnected() override;
};

} // namespace velquist
