#include "TestPaths.h"
#include "settings/Version.h"
#include "support/PidNamespace.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CChildProcess;
using test::CPidNamespace;
using test::CProgramSession;
using test::ReadFile;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";

// "1.007" for the newer build's version 1.0.0.7.
std::string NewerVersionNumber()
{
    FileVersion version;
    std::sscanf(VELQUIST_E2E_NEWER_VERSION, "%u.%u.%u.%u", &version.major, &version.minor, &version.build,
                &version.revision);
    return FormatVersionNumber(FormatVersionText(version));
}

// The installed older build running from its own folder, and the newer build downloaded beside its signature
// into the private temporary folder, as the download leaves them; each program runs in one process namespace.
class SelfInstallE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.Ok());
        ASSERT_TRUE(m_namespace.Ok()) << "no process namespace (unshare, nsenter)";
        std::filesystem::create_directories(m_install);
        std::filesystem::copy_file(VELQUIST_E2E_INSTALLED_PROGRAM, m_installed);
        std::filesystem::create_directories(m_session.TempFolder());
        ::chmod(m_session.TempFolder().c_str(), 0700);

        // The release script signs the newer build as it would for the server.
        const std::string www = m_session.Home() + "/www";
        int status = -1;
        test::RunCommand(std::string(VELQUIST_SOURCE_DIR "/tools/release.sh --build " VELQUIST_E2E_NEWER_PROGRAM
                                                         " --key " VELQUIST_SOURCE_DIR
                                                         "/tests/keys/test.key --version ")
                             + VELQUIST_E2E_NEWER_VERSION + " --out " + www + " >/dev/null 2>&1",
                         &status);
        ASSERT_EQ(status, 0);

        ::mkdir((m_session.ConfigDir() + "/Brellik").c_str(), 0700);
        test::WriteFile(m_session.ConfigDir() + "/Brellik/Velquist.conf",
                        "[General]\nRunLocation=" + m_install + "/\n");

        m_session.Start(m_namespace.Command({m_installed}), "nsenter");
        m_oldWindow = m_session.WaitForWindow(kMainTitle);
        ASSERT_TRUE(m_oldWindow) << m_session.Output();
        // Downloaded while the older build runs: a download found at a start is a leftover and goes.
        std::filesystem::copy_file(www + "/ftp/bin/Velquist", Download());
        std::filesystem::copy_file(www + "/ftp/bin/Velquist.minisig", Download() + ".minisig");
    }

    // Starts the downloaded copy as the older build's Install does: no arguments, from the temporary folder.
    void StartUpdater()
    {
        CChildProcess::Options options;
        options.args = m_namespace.Command({Download()});
        options.env = m_session.Environment();
        options.stdoutFile = m_session.Home() + "/updater.log";
        options.stderrFile = options.stdoutFile;
        m_updater = std::make_unique<CChildProcess>(options);
    }

    std::string Download() const { return m_session.TempFolder() + "VelquistDownload"; }
    std::string UpdaterOutput() const { return ReadFile(m_session.Home() + "/updater.log"); }

    std::vector<std::string> InstallFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_install)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    CProgramSession m_session;
    CPidNamespace m_namespace;
    const std::string m_install = m_session.Home() + "/opt/velquist";
    const std::string m_installed = m_install + "/Velquist";
    std::optional<std::string> m_oldWindow;
    std::unique_ptr<CChildProcess> m_updater;
};

TEST_F(SelfInstallE2E, ReplacesTheRunningBuildAndStartsTheNewOne)
{
    const std::vector<pid_t> old = m_namespace.ProcessesOf(m_installed);
    ASSERT_EQ(old.size(), 1U);
    StartUpdater();

    // The running copy is closed, the newer build swapped in, and the user told so.
    const auto done = m_session.WaitForWindow("^VelquistDownload$", 30s);
    ASSERT_TRUE(done) << UpdaterOutput();
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(old[0]) + "/exe"));
    EXPECT_TRUE(m_session.WaitForNoWindow(kMainTitle, 1s));
    EXPECT_EQ(ReadFile(m_installed), ReadFile(VELQUIST_E2E_NEWER_PROGRAM));
    m_session.Focus(*done);
    m_session.Keys("Return");

    // The installed newer build starts, and its start deletes the downloaded copy.
    ASSERT_TRUE(m_session.WaitForWindow(kMainTitle)) << UpdaterOutput();
    ASSERT_TRUE(m_updater->Wait(10s));
    EXPECT_TRUE(test::WaitFor([&] { return !std::filesystem::exists(Download()); }, 10s));
    EXPECT_FALSE(std::filesystem::exists(Download() + ".minisig"));
    EXPECT_EQ(InstallFolder(), std::vector<std::string> {"Velquist"});
    const std::vector<pid_t> running = m_namespace.ProcessesOf(m_installed);
    ASSERT_EQ(running.size(), 1U);
    EXPECT_NE(running[0], old[0]);
    // The newer build logged its own version at its start.
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return ReadFile(m_session.TempFolder() + "Velquist.log").find("\r\nProgram Version " + NewerVersionNumber())
                != std::string::npos;
        },
        10s))
        << ReadFile(m_session.TempFolder() + "Velquist.log");
    const std::string config = ReadFile(m_session.ConfigDir() + "/Brellik/Velquist.conf");
    EXPECT_NE(config.find("DownloadLocation=" + Download()), std::string::npos) << config;
}

TEST_F(SelfInstallE2E, TamperedDownloadIsRemovedAndTheRunningBuildKept)
{
    {
        std::ofstream append(Download(), std::ios::app | std::ios::binary);
        append << "tampered";
    }
    StartUpdater();
    const auto error = m_session.WaitForWindow("^Error installing file$", 30s);
    ASSERT_TRUE(error) << UpdaterOutput();
    const std::string text = m_session.DialogText(*error);
    EXPECT_NE(text.find("The downloaded update was not installed, because its signature check failed.\n\n"
                        "The update does not match its signature"),
              std::string::npos)
        << text;
    m_session.Focus(*error);
    m_session.Keys("Return");
    ASSERT_TRUE(m_updater->Wait(10s));

    EXPECT_EQ(ReadFile(m_installed), ReadFile(VELQUIST_E2E_INSTALLED_PROGRAM));
    EXPECT_EQ(InstallFolder(), std::vector<std::string> {"Velquist"});
    EXPECT_FALSE(std::filesystem::exists(Download()));
    EXPECT_EQ(m_namespace.ProcessesOf(m_installed).size(), 1U);
    EXPECT_TRUE(m_session.WaitForWindow(kMainTitle, 1s));
}

} // namespace
} // namespace velquist
