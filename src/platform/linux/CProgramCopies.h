#pragma once

#include "ProcessList.h"
#include "ports/IProgramCopies.h"

#include <string>
#include <utility>

namespace velquist {

// The other copies of the program file at programPath, found in /proc and sent SIGTERM (TerminateOtherCopies);
// inUpdaterMode is the core's run-mode decision, which leaves a copy in updater mode alone.
class CProgramCopies final : public IProgramCopies {
public:
    CProgramCopies(std::string programPath, UpdaterModeTest inUpdaterMode)
        : m_programPath(std::move(programPath)), m_inUpdaterMode(std::move(inUpdaterMode))
    {
    }

    int CloseOtherCopies() override
    {
        return m_programPath.empty() ? 0 : TerminateOtherCopies(m_programPath, m_inUpdaterMode);
    }

private:
    std::string m_programPath;
    UpdaterModeTest m_inUpdaterMode;
};

} // namespace velquist
