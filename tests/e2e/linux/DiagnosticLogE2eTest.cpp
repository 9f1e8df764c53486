/*
 * Checks when the program leaves a diagnostic log on disk. The fixture's test starts it twice over
 * the same temporary folders, and the text returned by the first run is compared with the old log
 * found after the second. The other test starts updater mode in a program session, waits for its
 * error window and then expects neither log file.
 */
#include "TestPaths.h"
#include "settings/Version.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velquist {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program as a user starts it, with its own runtime and configuration folders and no display.
class DiagnosticLogE2eTest : public ::testing::Test {
protected:
    test::CChildProcess::Options Program(std::vector<std::string> extraArgs = {}) const
    {
        test::CChildProcess::Options options;
        options.args = {VELQUIST_PROGRAM};
        options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
        // The update host is a loopback port and the bus path names a socket the fixture never
        // creates, so a run relies on no outside server or desktop session.
        options.env = {
            {"QT_QPA_PLATFORM", "offscreen"},        {"XDG_RUNTIME_DIR", m_runtime.Path()},
            {"XDG_CONFIG_HOME", m_home / "config"},  {"XDG_DATA_HOME", m_home / "data"},
            {"VELQUIST_UPDATE_HOST", "127.0.0.1:1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_home / "no-bus")}};
        options.stderrFile = m_home / "stderr";
        return options;
    }

    // Runs the program in normal mode until it has rewritten its log, then closes it as the desktop would.
    std::string RunOnce()
    {
        // With no log yet, the minimum time stands in, so the first file to appear counts as new.
        const auto before = fs::exists(Log()) ? fs::last_write_time(Log()) : fs::file_time_type::min();
        test::CChildProcess program(Program());
        const bool complete = test::WaitFor(
            [&] {
                // On a second run the earlier log already holds the awaited text; only a changed
                // write time shows that this run wrote the file.
                if (!fs::exists(Log()) || fs::last_write_time(Log()) == before) {
                    return false;
                }
                // The file can be seen half written, so its presence alone is not enough.
                return test::ReadFile(Log()).find("available virtual memory.\r\n") != std::string::npos;
            },
            20s);
        // Ending the program before the check leaves no copy running after a timeout.
        program.Terminate();
        EXPECT_TRUE(complete) << test::ReadFile(m_home / "stderr");
        return test::ReadFile(Log());
    }

    std::string Log() const { return m_runtime / "velquist/Velquist.log"; }
    std::string OldLog() const { return m_runtime / "velquist/Velquistold.log"; }

    test::CTempDir m_runtime;
    test::CTempDir m_home;
};

TEST_F(DiagnosticLogE2eTest, EveryNormalStartWritesTheLogAndKeepsThePreviousOne)
{
    const std::string first = RunOnce();
    EXPECT_FALSE(fs::exists(OldLog()));
    std::string version;
    GetProgramVersionText(version);
    EXPECT_NE(first.find("\r\nprogram exe path " + fs::canonical(VELQUIST_PROGRAM).string() + "\r\nProgram Version "
                         + FormatVersionNumber(version) + "\r\nOperating System\r\n"),
              std::string::npos)
        << first;

    const std::string second = RunOnce();
    // The whole text must match, so a log that was cut short or appended to fails here.
    EXPECT_EQ(test::ReadFile(OldLog()), first);
    EXPECT_EQ(second.rfind("Log Started ", 0), 0U);
}

TEST(DiagnosticLogUpdaterE2eTest, UpdaterModeWritesNoLog)
{
    // With nothing recorded to install, the updater says so; by then it would have written any log.
    test::CProgramSession session;
    ASSERT_TRUE(session.Ok());
    session.Start({"-download"});
    const auto error = session.WaitForWindow("^Error installing file$");
    ASSERT_TRUE(error) << session.Output();
    EXPECT_FALSE(fs::exists(session.TempFolder() + "Velquist.log"));
    EXPECT_FALSE(fs::exists(session.TempFolder() + "Velquistold.log"));
    session.Focus(*error);
    session.Keys("Return");
    EXPECT_TRUE(session.Process().Wait(20s)) << "the updater did not end";
}

} // namespace
} // namespace velquist
