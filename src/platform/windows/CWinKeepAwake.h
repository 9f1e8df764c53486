#pragma once

#include "ports/IKeepAwake.h"

#include <functional>

namespace velquist {

// Keeps the machine from idle sleep with SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) on the GUI
// thread, and lets it go with ES_CONTINUOUS alone. A sleep the user asks for still happens.
class CWinKeepAwake final : public IKeepAwake {
public:
    // The call itself; the tests' build of the program records it instead.
    using ExecutionStateFunction = std::function<void(unsigned long flags)>;

    explicit CWinKeepAwake(ExecutionStateFunction setState = {});
    ~CWinKeepAwake() override;

    void Hold(const std::string& why) override;
    void Release() override;

private:
    void Set(unsigned long flags);

    ExecutionStateFunction m_setState;
    bool m_bHeld = false;
};

} // namespace velquist
