/*
 * Carries out power actions through replaceable system calls and reports each result by way of the
 * GUI thread. A request enables the shutdown privilege where the action uses it, clears the last
 * error, makes the call and turns its success or failure into a result with an error text. Answer
 * then posts that result to the GUI thread, guarded by this object's life. The availability query
 * works differently: it runs its callback directly, several times, before it returns.
 */
#include "CWinPowerOff.h"

#include "WinText.h"
#include "views/IGuiThread.h"

#include <windows.h>

#include <memory>
#include <powrprof.h>
#include <utility>

namespace velquist {

CWinPowerOff::CWinPowerOff(IGuiThread& gui, ExitWindowsFunction exitWindows, ActionCalls calls)
    : m_gui(gui), m_exitWindows(std::move(exitWindows)), m_calls(std::move(calls))
{
    // An empty function stands for the real system call, so the other methods call all three
    // without checking them.
    if (!m_exitWindows) {
        m_exitWindows = [](unsigned flags, unsigned long reason) { return ::ExitWindowsEx(flags, reason) != FALSE; };
    }
    if (!m_calls.setSuspendState) {
        // The last FALSE leaves wake events enabled, so a scheduled timer can still wake the
        // machine.
        m_calls.setSuspendState
            = [](bool hibernate) { return ::SetSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE) != FALSE; };
    }
    if (!m_calls.lockWorkStation) {
        m_calls.lockWorkStation = [] { return ::LockWorkStation() != FALSE; };
    }
}

void CWinPowerOff::RequestPowerOff(Done done)
{
    Answer(std::move(done), RequestNow());
}

unsigned CWinPowerOff::ExitFlags(PowerAction action, bool closePrograms)
{
    // Hung programs are forced in every case; closePrograms extends the force to programs that
    // still respond. A restart with closePrograms gives kEwxReboot | kEwxForce | kEwxForceIfHung.
    const unsigned force = (closePrograms ? kEwxForce : 0U) | kEwxForceIfHung;
    switch (action) {
    case PowerAction::Restart:
        return kEwxReboot | force;
    case PowerAction::LogOff:
        return kEwxLogoff | force;
    // RequestAction comes here only with PowerOff; it handles sleep, hibernate and lock without
    // exit flags.
    default:
        return kEwxShutdown | force;
    }
}

void CWinPowerOff::RequestAction(PowerAction action, bool closePrograms, Done done)
{
    switch (action) {
    case PowerAction::PowerOff:
        // Closing programs takes the same path as RequestPowerOff, with its fixed flags; otherwise
        // the flags are kEwxShutdown | kEwxForceIfHung.
        Answer(std::move(done), closePrograms ? RequestNow() : Exit(ExitFlags(action, false), true));
        return;
    case PowerAction::Restart:
        Answer(std::move(done), Exit(ExitFlags(action, closePrograms), true));
        return;
    case PowerAction::LogOff:
        // Logging off one's own session needs no shutdown privilege.
        Answer(std::move(done), Exit(ExitFlags(action, closePrograms), false));
        return;
    case PowerAction::Sleep:
    case PowerAction::Hibernate: {
        // The error text is dropped here: the suspend call's own result decides the answer.
        EnableShutdownPrivilege();
        ::SetLastError(ERROR_SUCCESS);
        Answer(std::move(done), Outcome(m_calls.setSuspendState(action == PowerAction::Hibernate)));
        return;
    }
    case PowerAction::Lock:
        ::SetLastError(ERROR_SUCCESS);
        // Success means only that locking has begun, since LockWorkStation works asynchronously.
        Answer(std::move(done), Outcome(m_calls.lockWorkStation()));
        return;
    }
}

void CWinPowerOff::QueryAvailability(AvailabilityDone done)
{
    SYSTEM_POWER_CAPABILITIES capabilities {};
    const bool known = ::GetPwrCapabilities(&capabilities) != FALSE;
    // When the capabilities cannot be read, sleep is still offered but hibernation is not.
    // Hibernation needs both S4 support and an existing hibernation file.
    const bool sleep = !known || capabilities.SystemS1 || capabilities.SystemS2 || capabilities.SystemS3;
    const bool hibernate = known && capabilities.SystemS4 && capabilities.HiberFilePresent;
    done(PowerAction::Restart, {});
    done(PowerAction::Sleep, sleep ? ActionAvailability {} : ActionAvailability {false, "This computer cannot sleep."});
    done(PowerAction::Hibernate,
         hibernate ? ActionAvailability {}
                   : ActionAvailability {false,
                                         "Hibernation is not available on this computer (turned off, or no "
                                         "hibernation file)."});
    done(PowerAction::LogOff, {});
    done(PowerAction::Lock, {});
}

PowerOffResult CWinPowerOff::Outcome(bool ok)
{
    if (ok) {
        return {true, {}};
    }
    // Read before another system call can overwrite it. The callers cleared it beforehand, so 0
    // means the call failed without giving a reason, and access denied is reported instead.
    const DWORD error = ::GetLastError();
    return {false, SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED)};
}

PowerOffResult CWinPowerOff::Exit(unsigned flags, bool privilege)
{
    if (privilege) {
        EnableShutdownPrivilege();
    }
    ::SetLastError(ERROR_SUCCESS);
    return Outcome(m_exitWindows(flags, kShutdownReason));
}

void CWinPowerOff::Answer(Done done, PowerOffResult result)
{
    // This object lives and goes on the GUI thread, where the answer runs: the check cannot race its end.
    m_gui.Post(m_life.Guard([done = std::move(done), result = std::move(result)] { done(result); }));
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
    // Empty on success. The privilege stays enabled in the process token; nothing here turns it
    // off again.
    return error;
}

PowerOffResult CWinPowerOff::RequestNow()
{
    // A privilege that cannot be enabled is not the end: the system decides, and its answer is what counts.
    const std::string privilegeError = EnableShutdownPrivilege();
    ::SetLastError(ERROR_SUCCESS);
    if (m_exitWindows(kShutdownFlags, kShutdownReason)) {
        return {true, {}};
    }
    const DWORD error = ::GetLastError();
    std::string reason = SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    // Reached only when the exit call itself failed; the privilege error then adds a second line
    // as a likely cause.
    if (!privilegeError.empty()) {
        reason += "\nThe shutdown privilege could not be enabled: " + privilegeError;
    }
    return {false, reason};
}

} // namespace velquist
