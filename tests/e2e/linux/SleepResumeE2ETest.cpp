#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CDbusMock;
using test::CProgramSession;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";
constexpr const char* kCountdownTitle = "^Power-off warning$";
constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The program under Xvfb with python3-dbusmock's logind on a private system bus. Its wall clock runs through
// libfaketime from a file the test rewrites, while its monotonic clock is left alone: moving the wall clock
// between logind's PrepareForSleep(true) and PrepareForSleep(false) is, to the program, a sleep of that length.
class SleepResumeE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kFakeTime, R_OK) != 0) {
            GTEST_SKIP() << "libfaketime is not installed";
        }
        ASSERT_TRUE(m_systemBus.Ok());
        ASSERT_TRUE(m_logind.Ok());
        test::WriteFile(m_bin / "systemctl",
                        "#!/bin/sh\necho \"$@\" >>" + test::ShellQuote(m_bin / "systemctl.args") + "\nexit 1\n", 0755);
        SetClockOffset(0);
        CProgramSession::Options options;
        options.systemBusAddress = m_systemBus.Address();
        const char* path = std::getenv("PATH");
        options.env["PATH"] = m_bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        options.env["LD_PRELOAD"] = std::string(kFakeTime);
        options.env["FAKETIME_TIMESTAMP_FILE"] = m_bin / "faketime";
        options.env["FAKETIME_NO_CACHE"] = std::string("1");
        options.env["FAKETIME_DONT_FAKE_MONOTONIC"] = std::string("1");
        // A sanitizer build wants its runtime first; the clock library preloaded before it does no harm there.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        m_session = std::make_unique<CProgramSession>(options);
        ASSERT_TRUE(m_session->Ok());
        CIniRegistryStore store(m_session->ConfigDir());
        store.SetDword(kSettingsKey, kCheckWarn, 2);
        store.SetString(kSettingsKey, kEditWarn, "60");
    }

    void SetClockOffset(long seconds) { test::WriteFile(m_bin / "faketime", "+" + std::to_string(seconds) + "\n"); }

    // The machine sleeps while the wall clock moves on by seconds.
    void SleepFor(long seconds)
    {
        ASSERT_TRUE(EmitPrepareForSleep(true));
        m_offset += seconds;
        SetClockOffset(m_offset);
        ASSERT_TRUE(EmitPrepareForSleep(false));
    }
    bool EmitPrepareForSleep(bool sleeping)
    {
        return m_logind.Control(
            "EmitSignal",
            {"org.freedesktop.login1.Manager", "PrepareForSleep", "b", sleeping ? "[<true>]" : "[<false>]"});
    }
    // The inhibitors logind holds, as its ListInhibitors tells.
    std::string Inhibitors() const
    {
        return test::RunCommand("gdbus call --address " + test::ShellQuote(m_systemBus.Address())
                                + " --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 --method "
                                  "org.freedesktop.login1.Manager.ListInhibitors");
    }

    // Starts the program and a schedule a few seconds ahead (its first tick, ten seconds after Start, would
    // see it arrive).
    void StartScheduleAFewSecondsAhead()
    {
        test::WaitFor(
            [] {
                const std::time_t now = std::time(nullptr);
                std::tm local {};
                localtime_r(&now, &local);
                return local.tm_sec <= 45 && local.tm_min != 59;
            },
            80s);
        m_session->Start();
        const auto window = m_session->WaitForWindow(kMainTitle);
        ASSERT_TRUE(window) << m_session->Output();
        m_session->Focus(*window);
        m_session->Keys("Tab Down Tab Up Up Up Up Up Up Up Up alt+s");
        ASSERT_TRUE(m_session->WaitForNoWindow(kMainTitle, 10s)) << "Start did not hide the window";
    }

    // Clicks the countdown window's button at fraction of its width, in its row of buttons.
    void ClickCountdownButton(const std::string& window, double fraction)
    {
        const std::string geometry = m_session->Xdotool("getwindowgeometry " + window);
        int width = 0;
        int height = 0;
        const auto at = geometry.find("Geometry: ");
        ASSERT_NE(at, std::string::npos) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2) << geometry;
        m_session->Xdotool("mousemove --window " + window + " " + std::to_string(static_cast<int>(width * fraction))
                           + " " + std::to_string(height - 22) + " click 1");
    }

    void EndProgram()
    {
        ::kill(m_session->Process().Pid(), SIGTERM);
        const auto status = m_session->Process().Wait(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << m_session->Output();
    }

    test::CDbusDaemon m_systemBus {"system"};
    CDbusMock m_logind {
        m_systemBus.Address(), true, {"-t", "logind"}, "org.freedesktop.login1", "/org/freedesktop/login1"};
    test::CTempDir m_bin;
    long m_offset = 0;
    std::unique_ptr<CProgramSession> m_session;
};

TEST_F(SleepResumeE2E, ShortSleepAcrossTheMomentWarnsInFullThenTheNoticePostponesAndALongSleepMissesIt)
{
    CDbusMock notices(m_session->SessionBusAddress(), false,
                      {"-t", "notification_daemon", "-p", R"({"capabilities": "body actions"})"},
                      "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    ASSERT_TRUE(notices.Ok());
    StartScheduleAFewSecondsAhead();
    EXPECT_NE(Inhibitors().find("'idle', 'Velquist'"), std::string::npos) << Inhibitors();

    // Asleep across the moment for three minutes: on waking the warning runs in full, and nothing powers off.
    SleepFor(180);
    ASSERT_TRUE(test::WaitFor([&] { return !notices.Calls("Notify").empty(); }, 10s)) << m_session->Output();
    EXPECT_NE(notices.Calls("Notify").front().find("\"Postpone 10 minutes\""), std::string::npos)
        << notices.Calls("Notify").front();
    ASSERT_TRUE(m_session->WaitForWindow(kCountdownTitle, 10s)) << m_session->Output();
    EXPECT_FALSE(m_session->WaitForWindow(kMainTitle, 0s));
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());

    // The notice's action postpones: the countdown window and the notice go, the main window stays hidden.
    ASSERT_TRUE(notices.Control(
        "EmitSignal", {"org.freedesktop.Notifications", "ActionInvoked", "us", "[<uint32 1>, <'velquist-extra'>]"}));
    EXPECT_TRUE(m_session->WaitForNoWindow(kCountdownTitle, 10s));
    EXPECT_TRUE(test::WaitFor([&] { return !notices.Calls("CloseNotification").empty(); }, 10s));
    EXPECT_FALSE(m_session->WaitForWindow(kMainTitle, 0s));

    // Asleep for hours: the postponed moment is missed, the window says so, and the inhibitor is let go.
    SleepFor(4 * 3600);
    const auto box = m_session->WaitForWindow("^Velquist$", 10s);
    ASSERT_TRUE(box) << m_session->Output();
    EXPECT_NE(m_session->DialogText(*box).find("passed while the computer was asleep. Nothing was done."),
              std::string::npos)
        << m_session->DialogText(*box);
    EXPECT_TRUE(test::WaitFor([&] { return Inhibitors().find("Velquist") == std::string::npos; }, 10s)) << Inhibitors();
    m_session->Keys("Return");

    EndProgram();
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
    EXPECT_EQ(test::ReadFile(m_bin / "systemctl.args"), "");
}

TEST_F(SleepResumeE2E, TheCountdownWindowsButtonsAbortAndPowerOff)
{
    // Without a notification server the countdown window is the warning.
    StartScheduleAFewSecondsAhead();
    auto countdown = m_session->WaitForWindow(kCountdownTitle, 30s);
    ASSERT_TRUE(countdown) << m_session->Output();
    ClickCountdownButton(*countdown, 0.15); // Abort
    const auto window = m_session->WaitForWindow(kMainTitle, 10s);
    ASSERT_TRUE(window) << "Abort did not bring the window back";
    EXPECT_TRUE(m_session->WaitForNoWindow(kCountdownTitle, 10s));
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
    EXPECT_TRUE(test::WaitFor([&] { return Inhibitors().find("Velquist") == std::string::npos; }, 10s));

    // In the next run, Power off now asks logind at once.
    EndProgram();
    StartScheduleAFewSecondsAhead();
    countdown = m_session->WaitForWindow(kCountdownTitle, 30s);
    ASSERT_TRUE(countdown) << m_session->Output();
    ClickCountdownButton(*countdown, 0.85); // Power off now
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind.Calls("PowerOff").empty(); }, 10s)) << m_session->Output();
    EndProgram();
    EXPECT_EQ(m_logind.Calls("PowerOff"), std::vector<std::string> {"PowerOff False"});
}

} // namespace
} // namespace velquist
