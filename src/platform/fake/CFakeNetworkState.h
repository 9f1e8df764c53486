/*
 * Answers connectivity checks from a flag that a test can flip at any time, and counts them.
 */
#pragma once

#include "ports/INetworkState.h"

#include <atomic>

namespace velquist {

class CFakeNetworkState final : public INetworkState {
public:
    std::atomic<bool> m_connected {true};
    std::atomic<int> m_asked {0};
    bool IsConnected() override
    {
        ++m_asked;
        return m_connected.load();
    }
};

} // namespace velquist
