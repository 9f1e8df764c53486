#include "ExitWindows.h"

namespace velquist {

CWinPowerOff::ExitWindowsFunction ProgramExitWindows()
{
    return {}; // ExitWindowsEx itself
}

} // namespace velquist
