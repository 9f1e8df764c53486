#include "CWinPowerOff.h"

#include "WinText.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <powrprof.h>
#include <utility>

namespace velquist {

struct CWinPowerOff::CAnswer {
    Done done;
    PowerOffResult result;
};

namespace {

constexpr UINT kAnswerMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"VelquistPowerOffAnswers";

} // namespace

struct CPowerOffWindow {
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kAnswerMessage) {
            auto* owner = reinterpret_cast<CWinPowerOff*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
            if (owner != nullptr) {
                owner->Deliver(reinterpret_cast<const CWinPowerOff::CAnswer*>(lParam));
            }
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
};

CWinPowerOff::CWinPowerOff(ExitWindowsFunction exitWindows, ActionCalls calls)
    : m_exitWindows(std::move(exitWindows)), m_calls(std::move(calls))
{
    if (!m_exitWindows) {
        m_exitWindows = [](unsigned flags, unsigned long reason) { return ::ExitWindowsEx(flags, reason) != FALSE; };
    }
    if (!m_calls.setSuspendState) {
        m_calls.setSuspendState
            = [](bool hibernate) { return ::SetSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE) != FALSE; };
    }
    if (!m_calls.lockWorkStation) {
        m_calls.lockWorkStation = [] { return ::LockWorkStation() != FALSE; };
    }
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CPowerOffWindow::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass); // fails harmlessly when an earlier object registered it
    HWND window
        = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (window != nullptr) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    m_window = window;
}

CWinPowerOff::~CWinPowerOff()
{
    // Answers still queued find no window and are dropped with m_pending: done never runs after this.
    if (m_window != nullptr) {
        ::DestroyWindow(static_cast<HWND>(m_window));
    }
}

void CWinPowerOff::RequestPowerOff(Done done)
{
    Answer(std::move(done), RequestNow());
}

unsigned CWinPowerOff::ExitFlags(PowerAction action, bool closePrograms)
{
    const unsigned force = (closePrograms ? kEwxForce : 0U) | kEwxForceIfHung;
    switch (action) {
    case PowerAction::Restart:
        return kEwxReboot | force;
    case PowerAction::LogOff:
        return kEwxLogoff | force;
    default:
        return kEwxShutdown | force;
    }
}

void CWinPowerOff::RequestAction(PowerAction action, bool closePrograms, Done done)
{
    switch (action) {
    case PowerAction::PowerOff:
        Answer(std::move(done), closePrograms ? RequestNow() : Exit(ExitFlags(action, false), true));
        return;
    case PowerAction::Restart:
        Answer(std::move(done), Exit(ExitFlags(action, closePrograms), true));
        return;
    case PowerAction::LogOff:
        Answer(std::move(done), Exit(ExitFlags(action, closePrograms), false));
        return;
    case PowerAction::Sleep:
    case PowerAction::Hibernate: {
        EnableShutdownPrivilege();
        ::SetLastError(ERROR_SUCCESS);
        Answer(std::move(done), Outcome(m_calls.setSuspendState(action == PowerAction::Hibernate)));
        return;
    }
    case PowerAction::Lock:
        ::SetLastError(ERROR_SUCCESS);
        Answer(std::move(done), Outcome(m_calls.lockWorkStation()));
        return;
    }
}

void CWinPowerOff::QueryAvailability(AvailabilityDone done)
{
    SYSTEM_POWER_CAPABILITIES capabilities {};
    const bool known = ::GetPwrCapabilities(&capabilities) != FALSE;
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
    auto answer = std::make_unique<CAnswer>(CAnswer {std::move(done), std::move(result)});
    if (m_window == nullptr
        || !::PostMessageW(static_cast<HWND>(m_window), kAnswerMessage, 0, reinterpret_cast<LPARAM>(answer.get()))) {
        // No message window: the answer cannot wait for the loop, so it is given now rather than lost.
        answer->done(answer->result);
        return;
    }
    m_pending.push_back(std::move(answer));
}

void CWinPowerOff::Deliver(const CAnswer* answer)
{
    const auto found
        = std::find_if(m_pending.begin(), m_pending.end(),
                       [answer](const std::unique_ptr<CAnswer>& pending) { return pending.get() == answer; });
    if (found == m_pending.end()) {
        return;
    }
    std::unique_ptr<CAnswer> taken = std::move(*found);
    m_pending.erase(found);
    taken->done(taken->result);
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
    if (!privilegeError.empty()) {
        reason += "\nThe shutdown privilege could not be enabled: " + privilegeError;
    }
    return {false, reason};
}

} // namespace velquist
