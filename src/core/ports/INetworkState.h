#pragma once

namespace velquist {

// Whether the system has a connection to the network.
class INetworkState {
public:
    virtual ~INetworkState() = default;
    // True unless the system says it is offline: a state that cannot be learned counts as connected.
    virtual bool IsConnected() = 0;
};

} // namespace velquist
