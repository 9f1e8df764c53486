#pragma once

#include "ports/IProcessFinder.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace velquist {

// Running copies of the installed program, found in /proc: processes whose real user is this process's, other
// than this process, that run the very program file at programPath (RunsProgram). A file of the same name
// elsewhere is never a copy. A copy is held by a pidfd, so a signal can never reach a process that took over
// its id.
class CProcessFinder final : public IProcessFinder {
public:
    // programPath gives the installed program's full path when asked (it is read at each look).
    explicit CProcessFinder(std::function<std::string()> programPath,
                            std::chrono::milliseconds closeTimeout = std::chrono::milliseconds(5000));

    // A pidfd of the first running copy, and its id in processId; -1 when there is none or it cannot be
    // opened. The caller closes it.
    int FindProcessByName(pid_t& processId) const;

    bool FindRunningCopy() override;

    // SIGTERM (the program closes its main window on it), up to closeTimeout for it to end, then SIGKILL.
    bool CloseRunningCopy() override;

private:
    bool IsRunningCopy(pid_t pid) const;

    std::function<std::string()> m_programPath;
    std::chrono::milliseconds m_closeTimeout;
};

} // namespace velquist
