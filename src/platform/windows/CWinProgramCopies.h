#pragma once

#include "VelquistConfig.h"
#include "ports/IProgramCopies.h"

#include <string>

namespace velquist {

// The other copies of a program file, found by their top-level windows that bear the application title (a
// copy in updater mode shows none) and sent WM_CLOSE, as their close box does. Only this desktop's windows are
// reached, so only this session's copies are asked; a copy that hangs is given up after five seconds.
class CWinProgramCopies final : public IProgramCopies {
public:
    // title: the copies' main window title. programPath: the program file whose copies are asked; this
    // process's own when empty.
    explicit CWinProgramCopies(std::string title = config::kAppTitle, std::string programPath = {});

    int CloseOtherCopies() override;

private:
    std::string m_title;
    std::string m_programPath;
};

} // namespace velquist
