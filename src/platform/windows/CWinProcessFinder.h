#pragma once

#include "ports/IProcessFinder.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velquist {

// Running copies of the installed program: processes of this user, other than this one, whose image is the
// very file of the installed program (the same volume and file index, whichever path names it).
// A process merely named like it is never touched. A copy is held by its handle from the moment it is found,
// so that no process that later takes over its id can be closed or ended.
class CWinProcessFinder final : public IProcessFinder {
public:
    // programPath gives the installed program's full path when asked (it is read at the time of the search).
    explicit CWinProcessFinder(std::function<std::string()> programPath,
                               std::chrono::milliseconds closeTimeout = std::chrono::milliseconds(5000));

    // The ids of the running copies now.
    std::vector<unsigned long> FindCopies() const;

    bool FindRunningCopy() override;

    // Posts WM_CLOSE to the copy's top-level windows, waits up to closeTimeout for it to end, then ends it
    // with TerminateProcess.
    bool CloseRunningCopy() override;

private:
    std::function<std::string()> m_programPath;
    std::chrono::milliseconds m_closeTimeout;
};

} // namespace velquist
