#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sstream>
#include <sys/wait.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CDbusMock;
using test::CProgramSession;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";

// The program under Xvfb with an XEmbed tray, a private session bus, and python3-dbusmock's logind on a
// private system bus. A systemctl that only records stands first in PATH, so that nothing here can reach
// the real one.
class ShutdownE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_systemBus.Ok());
        ASSERT_TRUE(m_logind.Ok());
        test::WriteFile(m_bin / "systemctl",
                        "#!/bin/sh\necho \"$@\" >>" + test::ShellQuote(m_bin / "systemctl.args") + "\nexit 1\n", 0755);
        CProgramSession::Options options;
        options.systemBusAddress = m_systemBus.Address();
        const char* path = std::getenv("PATH");
        options.env["PATH"] = m_bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        m_session = std::make_unique<CProgramSession>(options);
        ASSERT_TRUE(m_session->Ok());
    }

    void Store(std::uint32_t checkWarn, const std::string& editWarn)
    {
        CIniRegistryStore store(m_session->ConfigDir());
        store.SetDword(kSettingsKey, kCheckWarn, checkWarn);
        store.SetString(kSettingsKey, kEditWarn, editWarn);
    }

    // Starts the program and a schedule a few seconds ahead, so that the first tick of the schedule
    // (ten seconds after Start) sees it arrive.
    std::string StartScheduleAFewSecondsAhead()
    {
        // The time picker opens a minute ahead; one minute back and eight seconds forward must stay within its
        // fields (the picker neither carries seconds into minutes nor takes minutes below 0).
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
        if (!window) {
            ADD_FAILURE() << m_session->Output();
            return {};
        }
        m_session->Focus(*window);
        m_session->Keys("Tab Down Tab Up Up Up Up Up Up Up Up alt+s");
        EXPECT_TRUE(m_session->WaitForNoWindow(kMainTitle, 10s)) << "Start did not hide the window";
        return *window;
    }

    // Ends the program as the close box would, so that its calls can be counted.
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
    std::unique_ptr<CProgramSession> m_session;
};

TEST_F(ShutdownE2E, ArrivalWithoutWarningAsksLogindOnce)
{
    Store(1, "20");
    StartScheduleAFewSecondsAhead();
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind.Calls("PowerOff").empty(); }, 30s)) << m_session->Output();
    EXPECT_TRUE(m_session->Process().Running());
    EndProgram();
    EXPECT_EQ(m_logind.Calls("PowerOff"), std::vector<std::string> {"PowerOff False"});
    EXPECT_EQ(test::ReadFile(m_bin / "systemctl.args"), "");
}

TEST_F(ShutdownE2E, ClickOnTheWarningAbortsAndTheTrayIconBringsTheWindowBack)
{
    Store(2, "60");
    CDbusMock notices(m_session->SessionBusAddress(), false, {"-t", "notification_daemon"},
                      "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    ASSERT_TRUE(notices.Ok());
    StartScheduleAFewSecondsAhead();

    ASSERT_TRUE(test::WaitFor([&] { return !notices.Calls("Notify").empty(); }, 30s)) << m_session->Output();
    const std::string notify = notices.Calls("Notify").front();
    EXPECT_NE(notify.find("\"Velquist by Brellik Software\" \"Shutdown will be initiated in 60 seconds.  Click here "
                          "to abort\" [\"default\", \"Abort\"]"),
              std::string::npos)
        << notify;
    EXPECT_NE(notify.find(" 60000"), std::string::npos) << notify;
    EXPECT_FALSE(m_session->WaitForWindow(kMainTitle, 0s)) << "the warning showed the hidden window";

    // The click, as the notification server reports it.
    ASSERT_TRUE(notices.Control("EmitSignal",
                                {"org.freedesktop.Notifications", "ActionInvoked", "us", "[<uint32 1>, <'default'>]"}));
    const auto window = m_session->WaitForWindow(kMainTitle, 10s);
    ASSERT_TRUE(window) << "the window did not come back";

    // The schedule is over: Start is enabled again, and its moment has passed.
    m_session->Focus(*window);
    m_session->Keys("alt+s");
    ASSERT_TRUE(m_session->WaitForWindow("^Incorrect Time$", 10s));
    m_session->Keys("Return");
    ASSERT_TRUE(m_session->WaitForNoWindow("^Incorrect Time$", 10s));

    // A new schedule a day on hides the window again; a left click on the tray icon brings it back. The click
    // lands in the date picker, right of the action box; Up moves whichever of its fields it hits forward.
    m_session->Xdotool("mousemove --window " + *window + " 160 41 click 1");
    m_session->Keys("Up alt+s");
    ASSERT_TRUE(m_session->WaitForNoWindow(kMainTitle, 10s));
    // While the window is hidden, the icon is the program's only visible window.
    const std::string icon = m_session->Xdotool("search --onlyvisible --class '^Velquist$'");
    ASSERT_FALSE(icon.empty()) << "no tray icon";
    m_session->Xdotool("mousemove --window " + icon.substr(0, icon.find('\n')) + " 10 10 click 1");
    EXPECT_TRUE(m_session->WaitForWindow(kMainTitle, 10s));

    EndProgram();
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
    EXPECT_EQ(notices.Calls("Notify").size(), 1U);
    EXPECT_EQ(test::ReadFile(m_bin / "systemctl.args"), "");
}

TEST_F(ShutdownE2E, WithoutANotificationServerTheBalloonBesideTheIconIsClickable)
{
    Store(2, "60");
    StartScheduleAFewSecondsAhead();

    // Qt draws the balloon itself beside the XEmbed icon: the program's one visible window besides the icon and
    // the countdown window.
    std::string balloon;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            std::istringstream ids(m_session->Xdotool("search --onlyvisible --class '^Velquist$'"));
            for (std::string id; std::getline(ids, id);) {
                const std::string name = m_session->Xdotool("getwindowname " + id);
                if (m_session->Xdotool("getwindowgeometry " + id).find("Geometry: 22x22") == std::string::npos
                    && name != "Velquist by Brellik Software\n" && name != "Power-off warning\n") {
                    balloon = id;
                    return true;
                }
            }
            return false;
        },
        30s))
        << m_session->Output();
    ASSERT_FALSE(m_session->WaitForWindow(kMainTitle, 0s)) << "the warning showed the hidden window";
    m_session->Xdotool("mousemove --window " + balloon + " 30 30 click 1");
    EXPECT_TRUE(m_session->WaitForWindow(kMainTitle, 10s)) << "the window did not come back";

    EndProgram();
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
}

} // namespace
} // namespace velquist
