#include "ExitWindows.h"

namespace velquist {

CWinPowerOff::ExitWindowsFunction ProgramExitWindows()
{
    return {}; // ExitWindowsEx itself
}

CWinPowerOff::ActionCalls ProgramActionCalls()
{
    return {}; // the system's own
}

} // namespace velquist
