// The power-off's last step in the end-to-end tests' build of the program: it writes what it was asked to the
// file named by VELQUIST_POWEROFF_RECORD and reports success. Nothing is powered off; without the variable
// the request is refused.
#include "platform/windows/ExitWindows.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velquist {

namespace {

// Appends the line to the record; false (access denied) without one.
bool Record(const std::string& line)
{
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length
        = ::GetEnvironmentVariableW(L"VELQUIST_POWEROFF_RECORD", path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    FILE* record = _wfopen(path.data(), L"ab");
    if (record == nullptr) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::fprintf(record, "%s\n", line.c_str());
    std::fclose(record);
    return true;
}

} // namespace

CWinPowerOff::ExitWindowsFunction ProgramExitWindows()
{
    return [](unsigned flags, unsigned long reason) {
        char line[96];
        std::snprintf(line, sizeof line, "ExitWindowsEx flags=0x%x reason=0x%lx", flags, reason);
        return Record(line);
    };
}

CWinPowerOff::ActionCalls ProgramActionCalls()
{
    return {[](bool hibernate) {
                return Record(hibernate ? "SetSuspendState hibernate=1" : "SetSuspendState hibernate=0");
            },
            [] { return Record("LockWorkStation"); }};
}

// Written to the same record, so that its order against the power-off shows.
CWinKeepAwake::ExecutionStateFunction ProgramExecutionState()
{
    return [](unsigned long flags) {
        char line[64];
        std::snprintf(line, sizeof line, "SetThreadExecutionState flags=0x%lx", flags);
        Record(line);
    };
}

} // namespace velquist
