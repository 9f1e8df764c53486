#include "CWinPowerOff.h"

#include "WinText.h"

#include <windows.h>

namespace velquist {

CWinPowerOff::CWinPowerOff(ExitWindowsFunction exitWindows) : m_exitWindows(std::move(exitWindows))
{
    if (!m_exitWindows) {
        m_exitWindows = [](unsigned flags, unsigned long reason) { return ::ExitWindowsEx(flags, reason) != FALSE; };
    }
}

std::string CWinPowerOff::EnableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return SystemErrorText(::GetLastError());
    }
    TOKEN_PRIVILEGES privileges {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    std::string error;
    if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        error = SystemErrorText(::GetLastError());
    } else if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)
               || ::GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        // Success with ERROR_NOT_ALL_ASSIGNED: the account does not hold the privilege.
        error = SystemErrorText(::GetLastError());
    }
    ::CloseHandle(token);
    return error;
}

PowerOffResult CWinPowerOff::RequestPowerOff()
{
    // A privilege that cannot be enabled is not the end: the system decides, and its answer is what counts.
    const std::string privilegeError = EnableShutdownPrivilege();
    ::SetLastError(ERROR_SUCCESS);
    if (m_exitWindows(kShutdownFlags, kShutdownReason)) {
        return {true, {}};
    }
    const DWORD error = ::GetLastError();
    std::string reason = SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    if (!privilegeError.empty()) {
        reason += "\nThe shutdown privilege could not be enabled: " + privilegeError;
    }
    return {false, reason};
}

} // namespace velquist
