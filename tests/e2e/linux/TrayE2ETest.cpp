#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <regex>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CDbusMock;
using test::CProgramSession;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";

// Minimising needs a window manager: twm (with the core fonts of xfonts-base) iconifies on the client's request.
TEST(TrayE2E, MinimiseHidesTheWindowToTheTrayAndTheIconBringsItBack)
{
    if (!test::HaveProgram("twm")) {
        GTEST_SKIP() << "twm is not installed (tools/install-deps.sh test)";
    }
    CProgramSession session;
    ASSERT_TRUE(session.Ok());
    test::WriteFile(session.Home() + "/twmrc",
                    "RandomPlacement\nUsePPosition \"on\"\nNoTitleFocus\nShowIconManager\nTitleFont \"fixed\"\n"
                    "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    test::CChildProcess wm({{"twm", "-f", session.Home() + "/twmrc"},
                            {{"DISPLAY", session.Display()}, {"LANG", "C"}, {"LC_ALL", "C"}},
                            "/dev/null",
                            "/dev/null",
                            {},
                            true});
    // The window manager manages the screen once its icon manager is up; a window mapped before that is
    // never framed, and a minimise request then goes unanswered.
    ASSERT_TRUE(session.WaitForWindow("^TWM Icon Manager$", 20s)) << "twm did not start";
    session.Start();
    const auto window = session.WaitForWindow(kMainTitle);
    ASSERT_TRUE(window) << session.Output();

    session.Xdotool("windowminimize --sync " + *window);
    // Hidden, not left iconified with the window manager.
    ASSERT_TRUE(session.WaitForNoWindow(kMainTitle, 10s)) << "minimise did not hide the window";
    EXPECT_TRUE(session.Process().Running());
    // Withdrawn, not merely iconified: the window manager keeps no icon of it.
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return test::RunCommand("DISPLAY=" + session.Display() + " xprop -id " + *window + " WM_STATE 2>&1")
                       .find("Iconic")
                == std::string::npos;
        },
        5s));

    const std::string icon = session.Xdotool("search --onlyvisible --class '^Velquist$'");
    ASSERT_FALSE(icon.empty()) << "no tray icon";
    session.Xdotool("mousemove --window " + icon.substr(0, icon.find('\n')) + " 10 10 click 1");
    EXPECT_TRUE(session.WaitForWindow(kMainTitle, 10s)) << "the icon did not bring the window back";
}

// Where the desktop offers a StatusNotifierWatcher (KDE, GNOME's AppIndicator extension) and no XEmbed tray,
// the program registers a StatusNotifierItem, and its Activate brings the hidden window back.
TEST(TrayE2E, StatusNotifierItemIsRegisteredAndActivateShowsTheWindow)
{
    CProgramSession::Options options;
    options.tray = false;
    CProgramSession session(options);
    ASSERT_TRUE(session.Ok());
    const std::string watcher = "org.kde.StatusNotifierWatcher";
    CDbusMock mock(session.SessionBusAddress(), false, {watcher, "/StatusNotifierWatcher", watcher}, watcher,
                   "/StatusNotifierWatcher");
    ASSERT_TRUE(mock.Ok());
    ASSERT_TRUE(mock.AddMethod(watcher, "RegisterStatusNotifierItem", "s", "", ""));
    ASSERT_TRUE(mock.AddMethod(watcher, "RegisterStatusNotifierHost", "s", "", ""));
    ASSERT_TRUE(mock.Control("AddProperties",
                             {watcher,
                              "{'IsStatusNotifierHostRegistered': <true>, "
                              "'ProtocolVersion': <0>, "
                              "'RegisteredStatusNotifierItems': <@as []>}"}));

    session.Start();
    const auto window = session.WaitForWindow(kMainTitle);
    ASSERT_TRUE(window) << session.Output();
    ASSERT_TRUE(test::WaitFor([&] { return !mock.Calls("RegisterStatusNotifierItem").empty(); }, 10s))
        << session.Output();
    std::smatch match;
    const std::string call = mock.Calls("RegisterStatusNotifierItem").front();
    // The item's service: Qt registers under its unique connection name, others under a well-known name.
    ASSERT_TRUE(std::regex_search(call, match, std::regex(R"re("([^"]+)")re"))) << call;
    const std::string item = match.str(1);

    // A schedule a day ahead hides the window: with a tray, the item stands for it.
    session.Focus(*window);
    session.Keys("shift+Tab Up alt+s");
    ASSERT_TRUE(session.WaitForNoWindow(kMainTitle, 10s)) << "Start did not hide the window";

    int status = 1;
    test::RunCommand("gdbus call --address " + test::ShellQuote(session.SessionBusAddress()) + " --dest "
                         + test::ShellQuote(item)
                         + " --object-path /StatusNotifierItem --method org.kde.StatusNotifierItem.Activate 0 0"
                         + " >/dev/null 2>&1",
                     &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.WaitForWindow(kMainTitle, 10s)) << "Activate did not bring the window back";
}

// Under a 12-hour locale the time picker shows h:mm:ss AP; Start still schedules the very moment picked,
// which the arrival shows: logind is asked to power off at the first tick.
TEST(TrayE2E, TwelveHourLocaleSchedulesThePickedTime)
{
    if (test::RunCommand("locale -a 2>/dev/null | grep -ix en_US.utf8").empty()) {
        GTEST_SKIP() << "the en_US.UTF-8 locale is not generated (tools/install-deps.sh test)";
    }
    test::CDbusDaemon systemBus("system");
    ASSERT_TRUE(systemBus.Ok());
    CDbusMock logind(systemBus.Address(), true, {"-t", "logind"}, "org.freedesktop.login1", "/org/freedesktop/login1");
    ASSERT_TRUE(logind.Ok());
    test::CTempDir bin;
    test::WriteFile(bin / "systemctl", "#!/bin/sh\nexit 1\n", 0755);
    CProgramSession::Options options;
    options.systemBusAddress = systemBus.Address();
    options.env["LANG"] = "en_US.UTF-8";
    const char* path = std::getenv("PATH");
    options.env["PATH"] = bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    CProgramSession session(options);
    ASSERT_TRUE(session.Ok());
    CIniRegistryStore(session.ConfigDir()).SetDword(kSettingsKey, kCheckWarn, 1);

    // As in the shutdown tests: keep clear of a minute's end, then pick one minute back and eight seconds on.
    test::WaitFor(
        [] {
            const std::time_t now = std::time(nullptr);
            std::tm local {};
            localtime_r(&now, &local);
            return local.tm_sec <= 45 && local.tm_min != 59;
        },
        80s);
    session.Start();
    const auto window = session.WaitForWindow(kMainTitle);
    ASSERT_TRUE(window) << session.Output();
    session.Focus(*window);
    session.Keys("Tab Down Tab Up Up Up Up Up Up Up Up alt+s");
    ASSERT_TRUE(session.WaitForNoWindow(kMainTitle, 10s)) << "Start did not accept the picked time";
    EXPECT_TRUE(test::WaitFor([&] { return !logind.Calls("PowerOff").empty(); }, 30s)) << session.Output();
    ::kill(session.Process().Pid(), SIGTERM);
    EXPECT_TRUE(session.Process().Wait(10s));
}

} // namespace
} // namespace velquist
