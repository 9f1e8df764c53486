#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CProgramSession;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";

TEST(MainWindowE2E, StartIsRefusedForAPastDateAndHidesTheWindowWhenValid)
{
    CProgramSession session;
    ASSERT_TRUE(session.Ok());
    session.Start();
    const auto window = session.WaitForWindow(kMainTitle);
    ASSERT_TRUE(window) << session.Output();

    // The time picker has the focus; Shift+Tab reaches the date picker's last field (the year), Down goes back a year.
    session.Focus(*window);
    session.Keys("shift+Tab Down alt+s");
    const auto refusal = session.WaitForWindow("^Incorrect Date$");
    ASSERT_TRUE(refusal) << session.Output();
    session.Keys("Return");
    ASSERT_TRUE(session.WaitForNoWindow("^Incorrect Date$"));

    // Back to this year (the time picker is still a minute ahead): Start hides the window to the tray.
    session.Focus(*window);
    session.Keys("Up alt+s");
    EXPECT_TRUE(session.WaitForNoWindow(kMainTitle)) << session.Output();
    EXPECT_TRUE(session.Process().Running());

    // SIGTERM closes the window as its close box does: a normal end.
    ::kill(session.Process().Pid(), SIGTERM);
    const auto status = session.Process().Wait(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST(StartUpE2E, StaleDownloadIsDeletedAtANormalStartOnly)
{
    CProgramSession session;
    ASSERT_TRUE(session.Ok());
    const std::string stale = session.Home() + "/VelquistDownload";
    test::WriteFile(stale, "old copy", 0755);
    ::mkdir((session.ConfigDir() + "/Brellik").c_str(), 0700);
    test::WriteFile(session.ConfigDir() + "/Brellik/Velquist.conf", "[General]\nDownloadLocation=" + stale + "\n");

    // Updater mode reads nothing of it: with no install folder recorded it says so and ends.
    session.Start({"-download"});
    const auto error = session.WaitForWindow("^Error installing file$");
    ASSERT_TRUE(error) << session.Output();
    session.Focus(*error);
    session.Keys("Return");
    ASSERT_TRUE(session.Process().Wait(20s));
    EXPECT_TRUE(test::ReadFile(stale) == "old copy");

    session.Start();
    ASSERT_TRUE(session.WaitForWindow(kMainTitle)) << session.Output();
    EXPECT_FALSE(std::ifstream(stale).good());
    EXPECT_NE(test::ReadFile(session.ConfigDir() + "/Brellik/Velquist.conf").find("DownloadLocation=" + stale),
              std::string::npos);
}

} // namespace
} // namespace velquist
