#pragma once

#include "ports/INetworkState.h"

namespace velquist {

// InternetGetConnectedState: offline only when the system says it has no connection at all.
class CWinNetworkState final : public INetworkState {
public:
    bool IsConnected() override;
};

} // namespace velquist
