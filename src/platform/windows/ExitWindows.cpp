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

CWinPowerOff::ActionCalls ProgramActionCalls()
{
    return {}; // the system's own
}

} // namespace velquist
