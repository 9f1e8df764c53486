#include "TestPaths.h"
#include "platform/linux/CDbusInstanceChannel.h"
#include "platform/linux/CIniRegistryStore.h"
#include "platform/linux/SessionEnvironment.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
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

    // A later start, run to its end; env changes the session's environment.
    CLaterRun Later(const std::vector<std::string>& args,
                    const std::map<std::string, std::optional<std::string>>& env = {})
    {
        std::vector<std::string> argv = {VELQUIST_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        auto environment = m_session->Environment();
        for (const auto& [name, value] : env) {
            environment[name] = value;
        }
        test::CTempDir dir;
        test::CChildProcess process({argv, environment, dir / "out", dir / "err", {}, true});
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

// A command from cron or "sudo -u" has no bus address: it finds the session's bus in the runtime folder, where
// a systemd session keeps it (here a link to the private bus, which the first copy is given by that path).
TEST_F(ActionE2E, ACommandWithoutABusAddressFindsTheSessionsBus)
{
    Open();
    const std::string address = m_session->SessionBusAddress(); // unix:path=SOCKET,guid=...
    const std::string socket = address.substr(10, address.find(',') - 10);
    const std::string runtimeBus = m_session->RuntimeDir() + "/bus";
    ASSERT_EQ(::symlink(socket.c_str(), runtimeBus.c_str()), 0) << socket;
    auto env = m_session->Environment();
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + runtimeBus;
    test::CTempDir dir;
    test::CChildProcess first(
        {{VELQUIST_PROGRAM, "--in", "10m", "--action", "restart"}, env, dir / "first", dir / "first", {}, true});
    ASSERT_TRUE(
        test::WaitFor([&] { return test::NameHasOwner(m_session->SessionBusAddress(), "com.brellik.Velquist"); }, 20s))
        << test::ReadFile(dir / "first");

    const std::map<std::string, std::optional<std::string>> cron
        = {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"DISPLAY", std::nullopt}};
    const CLaterRun status = Later({"--status"}, cron);
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Restart at "), std::string::npos) << status.out;
    const CLaterRun cancel = Later({"--cancel"}, cron);
    EXPECT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_EQ(cancel.out, "Restart timer stopped as requested.\n");
    EXPECT_EQ(Later({"--status"}, cron).out, "No schedule.\n");
    ::kill(first.Pid(), SIGTERM);
    const auto ended = first.Wait(10s);
    EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << test::ReadFile(dir / "first");
}

// Where no bus leads to the running copy, the command says it cannot reach it: never "No schedule." while a
// power-off is pending.
TEST_F(ActionE2E, ACopyTheCommandCannotReachIsReportedAsSuchAndKeepsItsSchedule)
{
    Open();
    StartFirst({"--in", "10m", "--action", "restart"});
    for (const char* command : {"--status", "--cancel"}) {
        const CLaterRun run = Later({command}, {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"DISPLAY", std::nullopt}});
        EXPECT_EQ(run.exitCode, 2) << command << ": " << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "Velquist: a copy of Velquist runs, but this command cannot reach it from here (run it in "
                  "that copy's session).\n");
    }
    EXPECT_EQ(Later({"--status"}).exitCode, 0);
    EndFirst();
}

// Which copy runs is settled by the lock: a command only looks at it, so another command looking at the same
// moment never keeps it out; and a start that finds it taken tries it again, so a lock held for a moment (by a
// copy that is ending) delays a start but never turns it away.
TEST_F(ActionE2E, CommandsOnlyLookAtTheLockAndAStartWaitsOutAMomentaryHolder)
{
    Open();
    const std::string address = m_session->SessionBusAddress();
    auto env = m_session->Environment();
    env["DBUS_SESSION_BUS_ADDRESS"] = address.substr(0, address.find(',')); // one lock name for any build
    ::mkdir(m_session->TempFolder().c_str(), 0700);
    const std::string lock = m_session->TempFolder() + InstanceLockFileName(SessionBusKey(address));
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);

    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0); // another command, looking
    const CLaterRun status = Later({"--status"}, {{"DBUS_SESSION_BUS_ADDRESS", env["DBUS_SESSION_BUS_ADDRESS"]}});
    EXPECT_EQ(status.exitCode, 1) << status.err;
    EXPECT_EQ(status.out, "No schedule.\n");

    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0); // a copy that is ending
    test::CTempDir dir;
    test::CChildProcess first({{VELQUIST_PROGRAM}, env, dir / "first", dir / "first", {}, true});
    std::this_thread::sleep_for(300ms);
    ::close(fd);
    EXPECT_TRUE(m_session->WaitForWindow("^Velquist by Brellik Software$")) << test::ReadFile(dir / "first");
    EXPECT_TRUE(first.Running()) << test::ReadFile(dir / "first");
    ::kill(first.Pid(), SIGTERM);
    const auto ended = first.Wait(10s);
    EXPECT_TRUE(ended && WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << test::ReadFile(dir / "first");
}

// gdbus, as another program calls the running copy; the reply or the error on one line.
std::string Gdbus(const CProgramSession& session, const std::string& method, const std::string& args)
{
    return test::RunCommand("DBUS_SESSION_BUS_ADDRESS=" + test::ShellQuote(session.SessionBusAddress())
                            + " gdbus call --session --dest com.brellik.Velquist --object-path /com/brellik/Velquist"
                              " --method com.brellik.Velquist1."
                            + method + " " + args + " 2>&1");
}

// Over the bus a delay travels as a delay: a copy slow to answer counts it from its own clock. A client that
// names no action gets the window's choice; what lies beyond the command line's limits is refused, not clamped.
TEST_F(ActionE2E, ADelayCountsFromTheRunningCopysClockAndBusClientsMeetTheCommandLinesRules)
{
    Open();
    CIniRegistryStore(m_session->ConfigDir()).SetDword(kSettingsKey, kAction, 1); // the window's choice: Restart
    StartFirst({});
    const std::string soon = std::to_string(std::time(nullptr) + 600);
    EXPECT_NE(Gdbus(*m_session, "Start", "\"''\" " + soon).find("('Restart at "), std::string::npos);
    EXPECT_NE(Gdbus(*m_session, "StartIn", "sleep 900").find("('Sleep at "), std::string::npos);
    EXPECT_NE(Gdbus(*m_session, "Start", "restart 253402300800")
                  .find("Error.Refused: The moment lies too far ahead: the latest date is 2999-12-31."),
              std::string::npos);
    EXPECT_NE(Gdbus(*m_session, "Postpone", "4294967295")
                  .find("Error.Refused: The postponement must be longer than zero and at most 366 days."),
              std::string::npos);
    EXPECT_EQ(Later({"--status"}).out.rfind("Sleep at ", 0), 0U); // the refusals changed nothing

    // The copy is stopped while the command waits for it; once it answers, "in 0s" counts from then.
    ::kill(m_session->Process().Pid(), SIGSTOP);
    test::CTempDir dir;
    test::CChildProcess later({{VELQUIST_PROGRAM, "--in", "0s", "--action", "restart"},
                               m_session->Environment(),
                               dir / "out",
                               dir / "err",
                               {},
                               true});
    std::this_thread::sleep_for(1500ms);
    ::kill(m_session->Process().Pid(), SIGCONT);
    const auto status = later.Wait(20s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0) << test::ReadFile(dir / "err");
    EXPECT_NE(test::ReadFile(dir / "out").find(", in 0s."), std::string::npos) << test::ReadFile(dir / "out");
    ASSERT_TRUE(test::WaitFor([&] { return !m_logind->Calls("Reboot").empty(); }, 30s)) << m_session->Output();
    EndFirst();
}

} // namespace
} // namespace velquist
