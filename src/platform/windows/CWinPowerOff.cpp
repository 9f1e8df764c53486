#include "CWinPowerOff.h"

#include "WinText.h"

#include <windows.h>

#include <algorithm>
#include <memory>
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

CWinPowerOff::CWinPowerOff(ExitWindowsFunction exitWindows) : m_exitWindows(std::move(exitWindows))
{
    if (!m_exitWindows) {
        m_exitWindows = [](unsigned flags, unsigned long reason) { return ::ExitWindowsEx(flags, reason) != FALSE; };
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
    auto answer = std::make_unique<CAnswer>(CAnswer {std::move(done), RequestNow()});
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
