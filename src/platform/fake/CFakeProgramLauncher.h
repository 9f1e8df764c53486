#pragma once

#include "ports/IProgramLauncher.h"

#include <functional>
#include <string>
#include <vector>

namespace velquist {

// Records the programs it was asked to start; m_onStart runs at the moment of each start. A watched start
// that succeeds ends as m_watchOutcome says.
class CFakeProgramLauncher final : public IProgramLauncher {
public:
    struct Start {
        std::string program;
        std::string workingFolder;
    };
    bool m_succeeds = true;
    WatchOutcome m_watchOutcome = WatchOutcome::Running;
    std::function<void()> m_onStart;
    std::vector<Start> m_starts;

    bool Start(const std::string& program, const std::string& workingFolder) override
    {
        m_starts.push_back({program, workingFolder});
        if (m_onStart) {
            m_onStart();
        }
        return m_succeeds;
    }
    WatchOutcome StartAndWatch(const std::string& program, const std::string& workingFolder,
                               std::chrono::milliseconds) override
    {
        return Start(program, workingFolder) ? m_watchOutcome : WatchOutcome::Failed;
    }
};

} // namespace velquist
