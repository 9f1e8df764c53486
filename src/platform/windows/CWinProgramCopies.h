#pragma once

#include "ports/IProgramCopies.h"

namespace velquist {

// The Win32 front end closes the other copies' windows by their title, which reaches every process's windows;
// nothing is left to ask here.
class CWinProgramCopies final : public IProgramCopies {
public:
    int CloseOtherCopies() override { return 0; }
};

} // namespace velquist
