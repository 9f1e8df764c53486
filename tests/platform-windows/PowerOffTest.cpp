/*
 * Checks how CWinPowerOff asks Windows to shut down, without a shutdown taking place. The exit
 * function is passed to the constructor, so RequestPowerOff ends up in a recorder that notes the
 * arguments and accepts, or refuses with a chosen error code.
 */
#include "platform/windows/CWinPowerOff.h"

#include <gtest/gtest.h>

#include <vector>
#include <windows.h>

namespace velquist {
namespace {

// Stands in for ExitWindowsEx, which under Wine would end every program of the prefix.
struct CRecordingExit {
    struct Call {
        unsigned flags;
        unsigned long reason;
    };
    std::vector<Call> calls;
    // ERROR_SUCCESS means accept. Another value becomes the thread's last error and the call
    // returns false, as a failing Windows call does.
    DWORD refuseWith = ERROR_SUCCESS;

    CWinPowerOff::ExitWindowsFunction Function()
    {
        // The function keeps a pointer to this recorder, which must therefore outlive it. The
        // tests declare the recorder first, so it is destroyed last.
        return [this](unsigned flags, unsigned long reason) {
            calls.push_back({flags, reason});
            if (refuseWith != ERROR_SUCCESS) {
                ::SetLastError(refuseWith);
                return false;
            }
            return true;
        };
    }
};

TEST(WinPowerOffTest, ShutsDownAtOnceAsPlanned)
{
    CRecordingExit exit;
    CWinPowerOff powerOff(exit.Function());
    const PowerOffResult result = powerOff.RequestPowerOff();
    EXPECT_TRUE(result.requested);
    EXPECT_TRUE(result.reason.empty());
    ASSERT_EQ(exit.calls.size(), 1U);
    // EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED
    EXPECT_EQ(exit.calls[0].flags, static_cast<unsigned>(EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG));
    // The sum of the three flags: 1 + 4 + 0x10 = 0x15.
    EXPECT_EQ(exit.calls[0].flags, 0x15U);
    EXPECT_EQ(exit.calls[0].reason, 0x80000000UL);
}

TEST(WinPowerOffTest, TheShutdownPrivilegeIsEnabledBeforeTheCall)
{
    CRecordingExit exit;
    bool enabledAtCall = false;
    // The privilege is looked up inside the exit call, since only its state at that moment
    // matters.
    CWinPowerOff powerOff([&](unsigned flags, unsigned long reason) {
        HANDLE token = nullptr;
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
        LUID shutdown {};
        ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &shutdown);
        PRIVILEGE_SET set {};
        set.PrivilegeCount = 1;
        set.Privilege[0].Luid = shutdown;
        BOOL held = FALSE;
        ::PrivilegeCheck(token, &set, &held);
        ::CloseHandle(token);
        enabledAtCall = held != FALSE;
        return exit.Function()(flags, reason);
    });
    EXPECT_TRUE(powerOff.RequestPowerOff().requested);
    EXPECT_TRUE(enabledAtCall);
}

TEST(WinPowerOffTest, ARefusalComesBackInTheSystemsWords)
{
    CRecordingExit exit;
    exit.refuseWith = ERROR_ACCESS_DENIED;
    CWinPowerOff powerOff(exit.Function());
    const PowerOffResult result = powerOff.RequestPowerOff();
    EXPECT_FALSE(result.requested);
    EXPECT_FALSE(result.reason.empty());
    // The wording depends on the Windows language, so the test only rules out a bare number;
    // ERROR_ACCESS_DENIED is 5.
    EXPECT_EQ(result.reason.find("Error 5."), std::string::npos) << result.reason;
}

} // namespace
} // namespace velquist
