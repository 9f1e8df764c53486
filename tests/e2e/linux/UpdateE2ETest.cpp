#include "TestPaths.h"
#include "settings/Version.h"
#include "support/DbusMock.h"
#include "support/HttpServers.h"
#include "support/PidNamespace.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;

constexpr const char* kMainTitle = "^Velquist by Brellik Software$";
const std::string kTestKey = VELQUIST_SOURCE_DIR "/tests/keys/test.key";

std::string NewerVersionNumber()
{
    FileVersion version;
    std::sscanf(VELQUIST_E2E_NEWER_VERSION, "%u.%u.%u.%u", &version.major, &version.minor, &version.build,
                &version.revision);
    return FormatVersionText(version);
}

// The web update as a user meets it: nginx serves a tree written by the release script, the older build runs
// from an install folder of its own (in a process namespace of its own, so that closing "every Velquist"
// stays within the test), and the user answers its dialogs with the keyboard.
class UpdateE2E : public ::testing::Test {
protected:
    // Signs build as version with key and writes the server's tree.
    void Publish(const std::string& build, const std::string& version, const std::string& key = kTestKey)
    {
        int status = -1;
        test::RunCommand(VELQUIST_SOURCE_DIR "/tools/release.sh --build '" + build + "' --key '" + key + "' --version "
                             + version + " --out '" + m_www.Path() + "' >/dev/null 2>&1",
                         &status);
        ASSERT_EQ(status, 0);
    }
    void PublishNewer() { Publish(VELQUIST_E2E_NEWER_PROGRAM, VELQUIST_E2E_NEWER_VERSION); }

    // Starts the server and the installed older build; the question about the newer one follows.
    void StartInstalled(const std::string& nginxConfig = "", std::map<std::string, std::optional<std::string>> env = {},
                        const std::string& systemBusAddress = "")
    {
        m_nginx.emplace(m_www.Path(), nginxConfig);
        ASSERT_TRUE(m_nginx->Ok()) << m_nginx->ErrorLog();
        test::CProgramSession::Options options;
        options.env = std::move(env);
        options.env["VELQUIST_UPDATE_HOST"] = m_nginx->HostPort();
        options.systemBusAddress = systemBusAddress;
        m_session.emplace(options);
        ASSERT_TRUE(m_session->Ok());
        ASSERT_TRUE(m_namespace.Ok()) << "no process namespace (unshare, nsenter)";
        m_install = m_session->Home() + "/opt/velquist";
        std::filesystem::create_directories(m_install);
        std::filesystem::copy_file(VELQUIST_E2E_INSTALLED_PROGRAM, Installed());
        m_session->Start(m_namespace.Command({Installed()}), "nsenter");
        ASSERT_TRUE(m_session->WaitForWindow(kMainTitle)) << m_session->Output();
    }

    // A dialog whose title matches the pattern. Dialogs without a title of their own carry the application's
    // name only as _NET_WM_NAME, which xdotool's search does not see, so every window's name is compared here;
    // the tray icon, which bears the application name too, is never one.
    std::optional<std::string> WaitForDialog(const std::string& pattern, std::chrono::milliseconds timeout = 30s)
    {
        const std::regex title(pattern);
        std::string found;
        test::WaitFor(
            [&] {
                std::istringstream ids(m_session->Xdotool("search --onlyvisible --name '.*'"));
                for (std::string id; std::getline(ids, id);) {
                    std::string name = m_session->Xdotool("getwindowname " + id);
                    if (!name.empty() && name.back() == '\n') {
                        name.pop_back();
                    }
                    const std::string geometry = m_session->Xdotool("getwindowgeometry " + id);
                    const std::size_t at = geometry.find("Geometry: ");
                    int width = 0;
                    int height = 0;
                    if (std::regex_match(name, title) && at != std::string::npos
                        && std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) == 2 && width > 100) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        if (found.empty()) {
            return std::nullopt;
        }
        return found;
    }

    // Waits for the dialog, gives it the keys and, unless told otherwise, waits for it to go.
    void Answer(const std::string& title, const std::string& keys, bool waitGone = true)
    {
        const auto dialog = WaitForDialog(title);
        ASSERT_TRUE(dialog) << "no dialog " << title << "\n" << m_session->Output();
        m_session->Focus(*dialog);
        m_session->Keys(keys);
        if (waitGone) {
            ASSERT_TRUE(test::WaitFor(
                [&] {
                    const std::string visible = "\n" + m_session->Xdotool("search --onlyvisible --name '.*'");
                    return visible.find("\n" + *dialog + "\n") == std::string::npos;
                },
                10s))
                << title << " is still there";
        }
    }

    // Starts the server and the older build installed as a package installs it: in a folder that the user who
    // runs it cannot change. Root can change any folder, so a root test runs the program as nobody, with the
    // session's home given to nobody (and without a session bus, which would be root's).
    void StartInstalledInAFolderItsUserCannotChange()
    {
        m_nginx.emplace(m_www.Path());
        ASSERT_TRUE(m_nginx->Ok()) << m_nginx->ErrorLog();
        const bool root = ::geteuid() == 0;
        const passwd* nobody = root ? ::getpwnam("nobody") : nullptr;
        if (root && nobody == nullptr) {
            GTEST_SKIP() << "running as root, and there is no user nobody to run the program as";
        }
        test::CProgramSession::Options options;
        options.env["VELQUIST_UPDATE_HOST"] = m_nginx->HostPort();
        if (root) {
            options.sessionBus = false;
            options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
        }
        m_session.emplace(options);
        ASSERT_TRUE(m_session->Ok());
        if (root) {
            int status = -1;
            test::RunCommand("chown -R " + std::to_string(nobody->pw_uid) + ":" + std::to_string(nobody->pw_gid) + " '"
                                 + m_session->Home() + "'",
                             &status);
            ASSERT_EQ(status, 0);
        }
        m_install = m_session->Home() + "/opt/velquist";
        std::filesystem::create_directories(m_install);
        std::filesystem::copy_file(VELQUIST_E2E_INSTALLED_PROGRAM, Installed());
        ASSERT_EQ(::chmod(m_install.c_str(), 0555), 0);
        m_readOnlyInstall = true;
        if (!root && ::access(m_install.c_str(), W_OK) == 0) {
            GTEST_SKIP() << "this user may change a folder without write permission; such a folder is no test";
        }
        if (root) {
            m_session->Start({"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                              "--clear-groups", "--pdeathsig", "SIGKILL", "--", Installed()},
                             "setpriv");
        } else {
            m_session->Start({}, Installed());
        }
        ASSERT_TRUE(m_session->WaitForWindow(kMainTitle)) << m_session->Output();
    }

    void TearDown() override
    {
        if (m_readOnlyInstall) {
            ::chmod(m_install.c_str(), 0755); // so that the test's own user can remove it
        }
    }

    std::string Installed() const { return m_install + "/Velquist"; }
    std::string Download() const { return m_session->TempFolder() + "VelquistDownload"; }

    std::vector<std::string> InstallFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_install)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The older build is still installed, unchanged, and running with its window; nothing was left behind.
    void ExpectOlderBuildIntactAndRunning()
    {
        EXPECT_EQ(ReadFile(Installed()), ReadFile(VELQUIST_E2E_INSTALLED_PROGRAM));
        EXPECT_EQ(InstallFolder(), std::vector<std::string> {"Velquist"});
        EXPECT_EQ(m_namespace.ProcessesOf(Installed()).size(), 1U);
        EXPECT_TRUE(m_session->WaitForWindow(kMainTitle, 5s));
        EXPECT_FALSE(std::filesystem::exists(Download()));
        const std::string config = ReadFile(m_session->ConfigDir() + "/Brellik/Velquist.conf");
        EXPECT_EQ(config.find("RunLocation"), std::string::npos) << config;
    }

    // The download is refused with a message whose window bears this title and whose text tells this reason.
    void ExpectRefusal(const std::string& title, const std::string& reason)
    {
        Answer("^Velquist$", "Return"); // Yes, download it
        const auto refusal = WaitForDialog(title);
        ASSERT_TRUE(refusal) << "no dialog " << title << "\n" << m_session->Output();
        const std::string text = m_session->DialogText(*refusal);
        EXPECT_NE(text.find(reason), std::string::npos) << text;
        Answer(title, "Return");
        ExpectOlderBuildIntactAndRunning();
    }

    test::CTempDir m_www;
    std::optional<test::CNginx> m_nginx;
    std::optional<test::CProgramSession> m_session;
    test::CPidNamespace m_namespace;
    std::string m_install;
    bool m_readOnlyInstall = false;
};

// Every process, seen from here, that runs the program file at path.
std::vector<pid_t> ProcessesRunning(const std::string& path)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (name.find_first_not_of("0123456789") == std::string::npos
            && std::filesystem::read_symlink(entry.path() / "exe", error).string() == path) {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

TEST_F(UpdateE2E, YesAndInstallReplaceTheRunningBuildWithTheNewerOne)
{
    PublishNewer();
    StartInstalled();
    const std::vector<pid_t> older = m_namespace.ProcessesOf(Installed());
    ASSERT_EQ(older.size(), 1U);

    Answer("^Velquist$", "Return"); // "A new Velquist (V...) is available": Yes
    Answer("^Velquist$", "Return"); // "Velquist update retrieved": Install
    // The older build has closed, the downloaded copy has put the newer build in its place and says so.
    Answer("^VelquistDownload$", "Return");

    ASSERT_TRUE(m_session->WaitForWindow(kMainTitle)) << m_session->Output();
    EXPECT_EQ(ReadFile(Installed()), ReadFile(VELQUIST_E2E_NEWER_PROGRAM));
    const std::vector<pid_t> running = m_namespace.ProcessesOf(Installed());
    ASSERT_EQ(running.size(), 1U);
    EXPECT_NE(running[0], older[0]);
    // The newer build deleted the downloaded copy at its start and logged its version.
    EXPECT_TRUE(test::WaitFor([&] { return !std::filesystem::exists(Download()); }, 10s));
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return ReadFile(m_session->TempFolder() + "Velquist.log")
                       .find("\r\nProgram Version " + FormatVersionNumber(NewerVersionNumber()) + "\r\n")
                != std::string::npos;
        },
        10s));
    const std::string config = ReadFile(m_session->ConfigDir() + "/Brellik/Velquist.conf");
    EXPECT_NE(config.find("RunLocation=" + m_install + "/"), std::string::npos) << config;
    const std::string log = m_nginx->AccessLog();
    EXPECT_NE(log.find("GET \"/ftp/velquist.ver\""), std::string::npos) << log;
    EXPECT_NE(log.find("GET \"//ftp/bin/Velquist.minisig\""), std::string::npos) << log;
    EXPECT_NE(log.find("GET \"//ftp/bin/Velquist\""), std::string::npos) << log;
}

TEST_F(UpdateE2E, TamperedBuildIsRefused)
{
    PublishNewer();
    std::ofstream(m_www / "ftp/bin/Velquist", std::ios::app | std::ios::binary) << "tampered";
    StartInstalled();
    ExpectRefusal("^Error$", "The update does not match its signature: the file is damaged or has been altered.");
}

TEST_F(UpdateE2E, BuildSignedByAnotherKeyIsRefused)
{
    test::CTempDir keys;
    int status = -1;
    test::RunCommand("minisign -G -W -p '" + (keys / "other.pub") + "' -s '" + (keys / "other.key") + "' >/dev/null",
                     &status);
    ASSERT_EQ(status, 0);
    Publish(VELQUIST_E2E_NEWER_PROGRAM, VELQUIST_E2E_NEWER_VERSION, keys / "other.key");
    StartInstalled();
    ExpectRefusal("^Error$", "The update is signed by a key that this program does not trust.");
}

TEST_F(UpdateE2E, ReplayedOlderSignedBuildIsRefused)
{
    // A genuine older release, announced as the newer version.
    Publish(VELQUIST_E2E_INSTALLED_PROGRAM, FormatFileVersion(ProgramFileVersion()));
    test::WriteFile(m_www / "ftp/velquist.ver", NewerVersionNumber() + "\n");
    StartInstalled();
    ExpectRefusal("^Error$", "The update is signed as version " + FormatFileVersion(ProgramFileVersion()) + ", but ");
}

TEST_F(UpdateE2E, TruncatedDownloadIsRefused)
{
    PublishNewer();
    // The build comes from a server that announces its full length and breaks off half way.
    const std::string build = ReadFile(VELQUIST_E2E_NEWER_PROGRAM);
    test::CScriptedHttpServer broken("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(build.size())
                                     + "\r\nConnection: close\r\n\r\n" + build.substr(0, build.size() / 2));
    StartInstalled("location = /ftp/bin/Velquist { proxy_pass http://" + broken.HostPort()
                   + "; proxy_buffering off; }");
    ExpectRefusal("^Velquist$", "Error reading update,  Velquist filesize not as expected. Please inform ");
}

TEST_F(UpdateE2E, ProxyCredentialsOnTheWayThenSaveAs)
{
    test::CSquid squid("velquist", "proxy secret");
    ASSERT_TRUE(squid.Ok());
    PublishNewer();
    StartInstalled("", {{"http_proxy", "http://" + squid.HostPort()}, {"no_proxy", ""}});

    Answer("^Proxy authentication required$", "v e l q u i s t Tab p r o x y space s e c r e t Return");
    Answer("^Velquist$", "Return"); // Yes
    Answer("^Velquist$", "Tab space"); // Save As
    const std::string saved = m_session->Home() + "/Velquist-new";
    Answer("^Select a save path$", "ctrl+a", false);
    m_session->Xdotool("type --delay 20 '" + saved + "'");
    m_session->Keys("Return");

    EXPECT_TRUE(test::WaitFor([&] { return ReadFile(saved) == ReadFile(VELQUIST_E2E_NEWER_PROGRAM); }, 20s))
        << m_session->Output();
    EXPECT_NE(squid.AccessLog().find(" velquist "), std::string::npos) << squid.AccessLog();
    EXPECT_EQ(ReadFile(Installed()), ReadFile(VELQUIST_E2E_INSTALLED_PROGRAM));
    EXPECT_EQ(m_namespace.ProcessesOf(Installed()).size(), 1U);
    EXPECT_TRUE(m_session->WaitForWindow(kMainTitle, 5s));
}

TEST_F(UpdateE2E, ProgramInAFolderItsUserCannotChangeIsOfferedSaveAsOnlyAndNothingCloses)
{
    PublishNewer();
    StartInstalledInAFolderItsUserCannotChange();
    if (IsSkipped()) {
        return;
    }
    const std::vector<pid_t> running = ProcessesRunning(Installed());
    ASSERT_EQ(running.size(), 1U);

    Answer("^Velquist$", "Return"); // "A new Velquist (V...) is available": Yes
    // Instead of Install or Save As, a message that says why, with OK alone.
    const auto message = WaitForDialog("^Velquist$");
    ASSERT_TRUE(message) << m_session->Output();
    const std::string text = m_session->DialogText(*message);
    EXPECT_NE(text.find("\nVelquist was installed by the system's package manager; update it there, or save the new "
                        "build.\n\nYou cannot change the files in "
                        + m_install + "/, so Velquist cannot replace itself.\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\n-+\nOK *\n-+\n*$"))) << text;
    EXPECT_EQ(text.find("Install"), std::string::npos) << text;
    Answer("^Velquist$", "Return");

    // Then Save As, where the user can write.
    const std::string saved = m_session->Home() + "/Velquist-new";
    Answer("^Select a save path$", "ctrl+a", false);
    m_session->Xdotool("type --delay 20 '" + saved + "'");
    m_session->Keys("Return");
    EXPECT_TRUE(test::WaitFor([&] { return ReadFile(saved) == ReadFile(VELQUIST_E2E_NEWER_PROGRAM); }, 20s))
        << m_session->Output();

    // The same process still runs the unchanged program, with its window; no updater was started.
    EXPECT_EQ(ProcessesRunning(Installed()), running);
    EXPECT_TRUE(m_session->WaitForWindow(kMainTitle, 5s));
    EXPECT_EQ(ReadFile(Installed()), ReadFile(VELQUIST_E2E_INSTALLED_PROGRAM));
    EXPECT_EQ(InstallFolder(), std::vector<std::string> {"Velquist"});
    EXPECT_TRUE(ProcessesRunning(Download()).empty());
    const std::string config = ReadFile(m_session->ConfigDir() + "/Brellik/Velquist.conf");
    EXPECT_EQ(config.find("RunLocation"), std::string::npos) << config;
}

TEST_F(UpdateE2E, NothingIsRequestedWhileTheSystemIsOffline)
{
    PublishNewer();
    test::CDbusDaemon systemBus("system");
    ASSERT_TRUE(systemBus.Ok());
    test::CDbusMock networkManager(systemBus.Address(), true,
                                   {"-t", "networkmanager", "-p", R"({"State": 20, "Connectivity": 1})"},
                                   "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager");
    ASSERT_TRUE(networkManager.Ok());
    StartInstalled("", {}, systemBus.Address());

    // Once the first tick has asked NetworkManager, the program is ended; its end comes after that tick's.
    ASSERT_TRUE(test::WaitFor(
        [&] { return !networkManager.Calls("GetAll").empty() || !networkManager.Calls("Get").empty(); }, 20s));
    ::kill(m_namespace.ProcessesOf(Installed()).at(0), SIGTERM);
    ASSERT_TRUE(test::WaitFor([&] { return m_namespace.ProcessesOf(Installed()).empty(); }, 10s));
    EXPECT_EQ(m_nginx->AccessLog(), "");
}

TEST_F(UpdateE2E, SigtermEndsTheProgramAtOnceWhileTheServerTricklesTheVersionFile)
{
    PublishNewer();
    test::CScriptedHttpServer slow("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n1",
                                   test::CScriptedHttpServer::Trickle);
    StartInstalled("location = /ftp/velquist.ver { proxy_pass http://" + slow.HostPort() + "; proxy_buffering off; }");
    ASSERT_TRUE(test::WaitFor([&] { return !slow.Requests().empty(); }, 20s));
    std::this_thread::sleep_for(500ms); // well inside the check

    // The window's loop still runs: the signal closes it, and the check in flight ends with it.
    const auto start = std::chrono::steady_clock::now();
    ::kill(m_namespace.ProcessesOf(Installed()).at(0), SIGTERM);
    ASSERT_TRUE(test::WaitFor([&] { return m_namespace.ProcessesOf(Installed()).empty(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

} // namespace
} // namespace velquist
