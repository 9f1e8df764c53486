#pragma once

#include "CWinKeepAwake.h"
#include "CWinPowerOff.h"

namespace velquist {

// The last step of the program's power-off. The program links ExitWindows.cpp (the system's ExitWindowsEx,
// the velquist_system_calls objects); the end-to-end tests' build links a recorder of the calls instead.
CWinPowerOff::ExitWindowsFunction ProgramExitWindows();
// SetThreadExecutionState of the keep-awake, recorded the same way by the tests' build.
CWinKeepAwake::ExecutionStateFunction ProgramExecutionState();
// The other actions' last steps (SetSuspendState, LockWorkStation), alike.
CWinPowerOff::ActionCalls ProgramActionCalls();

} // namespace velquist
