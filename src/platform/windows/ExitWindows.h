#pragma once

#include "platform/windows/CWinKeepAwake.h"
#include "platform/windows/CWinPowerOff.h"

namespace velquist {

// The last step of the program's power-off. The program links ExitWindows.cpp (the system's ExitWindowsEx);
// the end-to-end tests link a build of their own that records the call instead.
CWinPowerOff::ExitWindowsFunction ProgramExitWindows();
// SetThreadExecutionState of the keep-awake, recorded the same way by the tests' build.
CWinKeepAwake::ExecutionStateFunction ProgramExecutionState();
// The other actions' last steps (SetSuspendState, LockWorkStation), alike.
CWinPowerOff::ActionCalls ProgramActionCalls();

} // namespace velquist
