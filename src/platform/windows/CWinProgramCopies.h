#pragma once

#include "VelquistConfig.h"
#include "ports/IProgramCopies.h"

#include <string>

namespace velquist {

// The other copies of a program file (this user's processes whose image is that very file, as
// CWinProcessFinder finds them), asked to close by WM_CLOSE to their top-level windows that bear the
// application title, as their close box does: a copy in updater mode shows none and is left alone. A copy that
// hangs is given up after five seconds.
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
