#include "TestPaths.h"
#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CDbusMock;
using test::CProgramSession;

// Whether the process holds a whole-file lock (flock), read from /proc/locks so that looking takes no lock.
bool HoldsFileLock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access;
        pid_t owner = 0;
        if (fields >> number >> kind >> mode >> access >> owner && kind == "FLOCK" && owner == pid) {
            return true;
        }
    }
    return false;
}

// What a later start of the program printed, and how it ended.
struct CLaterRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The program under Xvfb with a private session bus and python3-dbusmock's logind (recording every call) on a
// private system bus; a systemctl that only records stands first in PATH. Warnings are off, so an arrival asks
// at once.
class ActionE2E : public ::testing::Test {
protected:
    void Open(const std::vector<std::string>& logindArgs = {"-t", "logind"})
    {
        ASSERT_TRUE(m_systemBus.Ok());
        m_logind = std::make_unique<CDbusMock>(m_systemBus.Address(), true, logindArgs, "org.freedesktop.login1",
                                               "/org/freedesktop/login1");
        ASSERT_TRUE(m_logind->Ok());
        test::WriteFile(m_bin / "systemctl",
                        "#!/bin/sh\necho \"$@\" >>" + test::ShellQuote(m_bin / "systemctl.args") + "\nexit 1\n", 0755);
        CProgramSession::Options options;
        options.systemBusAddress = m_systemBus.Address();
        const char* path = std::getenv("PATH");
        options.env["PATH"] = m_bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        options.env["XDG_SESSION_ID"] = "c7";
        m_session = std::make_unique<CProgramSession>(options);
        ASSERT_TRUE(m_session->Ok());
        CIniRegistryStore(m_session->ConfigDir()).SetDword(kSettingsKey, kCheckWarn, 1);
    }

    // The first copy, started with args; ready once its name is on the session bus.
    void StartFirst(const std::vector<std::string>& args)
    {
        m_session->Start(args);
        ASSERT_TRUE(test::WaitFor(
            [&] { return test::NameHasOwner(m_session->SessionBusAddress(), "com.brellik.Velquist"); }, 20s))
            << m_session->Output();
    }

    // A later start, run to its end.
    CLaterRun Later(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {VELQUIST_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        test::CTempDir dir;
        test::CChildProcess process({argv, m_session->Environment(), dir / "out", dir / "err", {}, true});
        CLaterRun run;
        const auto status = process.Wait(20s);
        if (status && WIFEXITED(*status)) {
            run.exitCode = WEXITSTATUS(*status);
        }
        run.out = test::ReadFile(dir / "out");
        run.err = test::ReadFile(dir / "err");
        return run;
    }

    void EndFirst()
    {
        ::kill(m_session->Process().Pid(), SIGTERM);
        const auto status = m_session->Process().Wait(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << m_session->Output();
    }

    test::CDbusDaemon m_systemBus {"system"};
    std::unique_ptr<CDbusMock> m_logind;
    test::CTempDir m_bin;
    std::unique_ptr<CProgramSession> m_session;
};

TEST_F(ActionE2E, ARestartFromTheCommandLineIsReportedByALaterStartAndEndsInReboot)
{
    Open();
    StartFirst({"--in", "1m", "--action", "restart"});
    EXPECT_FALSE(m_session->WaitForWindow("^Velquist by Brellik Software$", 2s)) << "the window showed";

    CLaterRun status = Later({"--status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Restart at "), std::string::npos) << status.out;
    EXPECT_NE(status.out.find(", in 5"), std::string::npos) << status.out; // 59s or 58s left

    // A new moment from a script replaces the schedule; the first tick after it asks logind to reboot.
    const CLaterRun sooner = Later({"--in", "1s", "--action", "restart"});
    EXPECT_EQ(sooner.exitCode, 0) << sooner.err;
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind->Calls("Reboot").empty(); }, 30s)) << m_session->Output();
    EXPECT_EQ(m_logind->Calls("Reboot"), std::vector<std::string> {"Reboot False"});
    EXPECT_TRUE(m_logind->Calls("PowerOff").empty());

    status = Later({"--status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_EQ(status.out, "No schedule.\n");
    EndFirst();
    EXPECT_EQ(test::ReadFile(m_bin / "systemctl.args"), "");
}

TEST_F(ActionE2E, CancelFromALaterStartStopsTheScheduleAndNoCallFollows)
{
    Open();
    StartFirst({"--in", "3s", "--action", "restart"});
    const CLaterRun cancel = Later({"--cancel"});
    EXPECT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_EQ(cancel.out, "Restart timer stopped as requested.\n");
    EXPECT_EQ(Later({"--cancel"}).exitCode, 1);
    std::this_thread::sleep_for(12s); // past the tick that would have seen the moment
    EXPECT_TRUE(m_logind->Calls("Reboot").empty());

    // Wrong input changes nothing and says so.
    const CLaterRun wrong = Later({"--postpone", "soon"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "Velquist: --postpone 'soon' is no duration: use 10m, 45s, 2h or 1h30m (at most 366 days)\n");
    EndFirst();
}

// The first copy knows it is the one before its window is built, and takes its name on the bus only after;
// a later start in between waits for the name instead of failing or running a second copy.
TEST_F(ActionE2E, ALaterStartBeforeTheRunningCopyHasItsNameWaitsForIt)
{
    Open();
    m_session->Start({"--in", "10m", "--action", "restart"});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!HoldsFileLock(m_session->Process().Pid()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(HoldsFileLock(m_session->Process().Pid())) << m_session->Output();
    const CLaterRun status = Later({"--status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Restart at "), std::string::npos) << status.out;
    EXPECT_EQ(Later({}).exitCode, 0); // a plain later start brings the window forward and ends
    EXPECT_EQ(Later({"--status"}).exitCode, 0);
    EndFirst();
}

TEST_F(ActionE2E, LockAndLogOffReachTheCallersSessionObject)
{
    Open();
    ASSERT_TRUE(m_logind->Control("AddSession", {"c7", "seat0", std::to_string(::getuid()), "tester", "true"}));
    StartFirst({"--in", "0s", "--action", "lock"});
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind->Calls("Lock").empty(); }, 30s)) << m_session->Output();
    EXPECT_EQ(m_logind->Calls("GetSession"), std::vector<std::string> {"GetSession \"c7\""});

    EXPECT_EQ(Later({"--in", "0s", "--action", "logoff"}).exitCode, 0);
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind->Calls("Terminate").empty(); }, 30s)) << m_session->Output();
    EXPECT_TRUE(m_logind->Calls("PowerOff").empty());
    EndFirst();
}

TEST_F(ActionE2E, AnActionLogindRefusesIsNotStartedAndTheHelpNeedsNoDisplay)
{
    Open({"-t", "logind", "-p", R"({"CanHibernate": "na"})"});
    StartFirst({});
    ASSERT_TRUE(m_session->WaitForWindow("^Velquist by Brellik Software$"));
    CLaterRun refused;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            refused = Later({"--in", "1m", "--action", "hibernate"});
            return refused.exitCode == 2;
        },
        10s))
        << refused.out;
    EXPECT_EQ(refused.err,
              "Velquist: Hibernate is not available: This computer does not support it (systemd-logind "
              "CanHibernate: na).\n");
    EXPECT_EQ(Later({"--status"}).exitCode, 1);

    auto env = m_session->Environment();
    env["DISPLAY"] = std::nullopt;
    test::CTempDir dir;
    test::CChildProcess help({{VELQUIST_PROGRAM, "--help"}, env, dir / "out", dir / "err", {}, true});
    const auto status = help.Wait(20s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(test::ReadFile(dir / "out").rfind("Usage: Velquist [option...]", 0), 0U) << test::ReadFile(dir / "err");
    EndFirst();
}

} // namespace
} // namespace velquist
