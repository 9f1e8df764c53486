#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const std::string text = session.DialogText(*error);
    EXPECT_NE(text.find("Error installing file. The error returned was "), std::string::npos) << text;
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

// A loopback port that takes connections without answering; tells whether anyone came.
class CSilentServer {
public:
    CSilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    ~CSilentServer() { ::close(m_fd); }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    bool Ok() const { return m_port != 0; }
    bool Visited()
    {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client >= 0) {
            ::close(client);
            return true;
        }
        return false;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(StartUpE2E, UpdaterModeOpensNoMainWindowAndChecksForNoUpdateAndEndsOnSigtermWhileItsMessageIsUp)
{
    CSilentServer server;
    ASSERT_TRUE(server.Ok());
    CProgramSession::Options options;
    options.env["VELQUIST_UPDATE_HOST"] = server.HostPort();
    CProgramSession session(options);
    ASSERT_TRUE(session.Ok());

    session.Start({"-download"});
    ASSERT_TRUE(session.WaitForWindow("^Error installing file$")) << session.Output();
    // Well past the main window's 200 ms update tick: no window, no request.
    EXPECT_FALSE(session.WaitForWindow(kMainTitle, 1500ms));
    EXPECT_FALSE(server.Visited());

    ::kill(session.Process().Pid(), SIGTERM);
    const auto status = session.Process().Wait(3s); // ends at once; it used to run on for 10 s and more
    ASSERT_TRUE(status) << session.Output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST(MainWindowE2E, SigtermEndsTheProgramWhileAMessageBoxIsOpen)
{
    CProgramSession session;
    ASSERT_TRUE(session.Ok());
    session.Start();
    const auto window = session.WaitForWindow(kMainTitle);
    ASSERT_TRUE(window) << session.Output();
    session.Focus(*window);
    session.Keys("shift+Tab Down alt+s"); // a date in the past: the refusal's message box
    ASSERT_TRUE(session.WaitForWindow("^Incorrect Date$")) << session.Output();

    ::kill(session.Process().Pid(), SIGTERM);
    const auto status = session.Process().Wait(3s);
    ASSERT_TRUE(status) << session.Output();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
} // namespace velquist
