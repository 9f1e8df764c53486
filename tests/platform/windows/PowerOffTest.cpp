/*
 * Tests the shutdown request without shutting anything down: CWinPowerOff gets a recording
 * function in place of the system call. A request leads to a call on the recorder, and its result
 * comes back as a task that runs when g_gui is pumped. RequestAndWait does both steps for tests
 * that need one answer.
 */
#include "platform/fake/CFakeGuiThread.h"
#include "platform/windows/CWinPowerOff.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

namespace velquist {
namespace {

// Stands in for ExitWindowsEx, which under Wine would end every program of the prefix.
struct CRecordingExit {
    // One recorded call with the arguments as they were passed.
    struct Call {
        unsigned flags;
        unsigned long reason;
    };
    std::vector<Call> calls;
    // ERROR_SUCCESS means the call is granted; any other code makes it fail with that code as the
    // last error.
    DWORD refuseWith = ERROR_SUCCESS;

    CWinPowerOff::ExitWindowsFunction Function()
    {
        // The function refers back to this recorder, so the recorder must outlive the CWinPowerOff
        // that holds it. The tests declare it first for that reason.
        return [this](unsigned flags, unsigned long reason) {
            calls.push_back({flags, reason});
            if (refuseWith != ERROR_SUCCESS) {
                ::SetLastError(refuseWith);
                // The last error is set directly before the return, where a caller expects to read
                // it after a failed system call.
                return false;
            }
            return true;
        };
    }
};

// The test's thread as the GUI thread, to which the answers are posted.
CFakeGuiThread g_gui;

// Requests and runs the GUI thread's queue until the answer arrives.
std::optional<PowerOffResult> RequestAndWait(CWinPowerOff& powerOff)
{
    std::optional<PowerOffResult> answer;
    // The callback writes to a local variable, so the answer has to arrive during the Pump below.
    // If none comes, the result is nullopt and the caller's ASSERT_TRUE stops the test.
    powerOff.RequestPowerOff([&](const PowerOffResult& result) { answer = result; });
    g_gui.Pump();
    return answer;
}

TEST(WinPowerOffTest, ShutsDownAtOnceAsPlanned)
{
    CRecordingExit exit;
    CWinPowerOff powerOff(g_gui, exit.Function());
    const auto result = RequestAndWait(powerOff);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->requested);
    EXPECT_TRUE(result->reason.empty());
    ASSERT_EQ(exit.calls.size(), 1U);
    // EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED
    EXPECT_EQ(exit.calls[0].flags, static_cast<unsigned>(EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG));
    // The flags are 1, 4 and 0x10, together 0x15. The literal pins the number itself, independent
    // of the header's names.
    EXPECT_EQ(exit.calls[0].flags, 0x15U);
    EXPECT_EQ(exit.calls[0].reason, 0x80000000UL);
}

TEST(WinPowerOffTest, TheShutdownPrivilegeIsEnabledBeforeTheCall)
{
    CRecordingExit exit;
    bool enabledAtCall = false;
    // The check runs inside the replaced call, because only the state of the token at that moment
    // matters. PrivilegeCheck reports a privilege as held only when it is enabled, not when it is
    // merely present in the token.
    CWinPowerOff powerOff(g_gui, [&](unsigned flags, unsigned long reason) {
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
    const auto result = RequestAndWait(powerOff);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->requested);
    EXPECT_TRUE(enabledAtCall);
}

TEST(WinPowerOffTest, ARefusalComesBackInTheSystemsWords)
{
    CRecordingExit exit;
    exit.refuseWith = ERROR_ACCESS_DENIED;
    CWinPowerOff powerOff(g_gui, exit.Function());
    const auto result = RequestAndWait(powerOff);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->requested);
    EXPECT_FALSE(result->reason.empty());
    // ERROR_ACCESS_DENIED is 5. A reason that gives only the number is not the system's message.
    EXPECT_EQ(result->reason.find("Error 5."), std::string::npos) << result->reason;
}

// The answer comes from the GUI thread's queue, once per request; an object destroyed first never answers.
TEST(WinPowerOffTest, TheAnswerArrivesThroughTheGuiThreadOrNotAtAll)
{
    CRecordingExit exit;
    int answers = 0;
    {
        CWinPowerOff powerOff(g_gui, exit.Function());
        powerOff.RequestPowerOff([&](const PowerOffResult&) { ++answers; });
        EXPECT_EQ(answers, 0);
        // This pump delivers the answer of the first request as well as its own, which is why
        // answers is 1 afterwards.
        ASSERT_TRUE(RequestAndWait(powerOff));
        EXPECT_EQ(answers, 1);

        powerOff.RequestPowerOff([&](const PowerOffResult&) { ++answers; });
    }
    g_gui.Pump();
    EXPECT_EQ(answers, 1);
    // All three requests reached the exit function. Only the answer of the last was dropped,
    // because its object was gone before the queue ran.
    EXPECT_EQ(exit.calls.size(), 3U);
}

} // namespace
} // namespace velquist
