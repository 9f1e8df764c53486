#include "ExitWindows.h"

namespace velquist {

CWinPowerOff::ExitWindowsFunction ProgramExitWindows()
{
    return {}; // ExitWindowsEx itself
}

CWinKeepAwake::ExecutionStateFunction ProgramExecutionState()
{
    return {}; // SetThreadExecutionState itself
}

} // namespace velquist
