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
