#include "base/PathNames.h"
#include "platform/fake/CFakeUpdateServices.h"
#include "platform/windows/CWinFileOutput.h"
#include "platform/windows/CWinInetHttpClient.h"
#include "settings/Registry.h"
#include "support/ScopedEnv.h"
#include "support/TempFiles.h"
#include "threading/CCancellation.h"
#include "update/CProxyAuthenticate.h"
#include "update/CUpdateRequests.h"
#include "update/CredentialForms.h"
#include "update/VersionFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <winsock2.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;

std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFFU);
    }
    return bytes;
}

// The Linux-side servers the test fixture started: nginx=PORT, squid=PORT, www=FOLDER (a Unix path).
std::map<std::string, std::string> Servers()
{
    std::map<std::string, std::string> servers;
    const char* file = std::getenv("VELQUIST_TEST_SERVERS");
    std::istringstream lines(file != nullptr ? test::ReadFile(file) : std::string());
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            servers[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return servers;
}

// A server on 127.0.0.1 that answers every connection with the given bytes, then closes it or, with stall,
// holds it open without a word until the server goes. With trickle it sends the bytes one at a time, one every
// trickle, then header lines without end: an answer that never finishes its headers, though bytes keep coming.
class CScriptedServer {
public:
    explicit CScriptedServer(std::string response, bool stall = false,
                             std::chrono::milliseconds trickle = std::chrono::milliseconds(0))
        : m_response(std::move(response)), m_stall(stall), m_trickle(trickle)
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;
    ~CScriptedServer()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::closesocket(m_listener);
        ::WSACleanup();
    }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    void Serve()
    {
        std::vector<SOCKET> held;
        while (!m_stop) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_listener, &readable);
            timeval wait {0, 50000};
            if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) {
                continue;
            }
            const SOCKET client = ::accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                continue;
            }
            std::string request;
            char chunk[4096];
            while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
                fd_set incoming;
                FD_ZERO(&incoming);
                FD_SET(client, &incoming);
                timeval poll {0, 50000};
                if (::select(0, &incoming, nullptr, nullptr, &poll) <= 0) {
                    continue;
                }
                const int got = ::recv(client, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                request.append(chunk, static_cast<std::size_t>(got));
            }
            if (m_trickle.count() > 0) {
                m_tricklers.emplace_back([this, client] { Trickle(client); });
                continue;
            }
            ::send(client, m_response.data(), static_cast<int>(m_response.size()), 0);
            if (m_stall) {
                held.push_back(client);
            } else {
                ::shutdown(client, SD_BOTH);
                ::closesocket(client);
            }
        }
        for (const SOCKET client : held) {
            ::closesocket(client);
        }
        for (std::thread& trickler : m_tricklers) {
            trickler.join();
        }
    }

    void Trickle(SOCKET client)
    {
        std::string bytes = m_response;
        for (std::size_t i = 0; !m_stop; ++i) {
            if (i == bytes.size()) {
                bytes += "X-Trickle: " + std::to_string(i) + "\r\n";
            }
            if (::send(client, bytes.data() + i, 1, 0) != 1) {
                break;
            }
            std::this_thread::sleep_for(m_trickle);
        }
        ::closesocket(client);
    }

    std::string m_response;
    bool m_stall;
    std::chrono::milliseconds m_trickle;
    std::vector<std::thread> m_tricklers;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

class WinInetEngineTest : public ::testing::Test {
protected:
    WinInetEngineTest()
    {
        const auto servers = Servers();
        if (servers.count("nginx") != 0) {
            m_nginx = "127.0.0.1:" + servers.at("nginx");
            m_squid = "127.0.0.1:" + servers.at("squid");
            m_logs = "Z:" + servers.at("www") + "/../nginx/access.log";
            // Each test has a folder of its own on the server.
            m_site = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            const std::string bin = "Z:" + servers.at("www") + "/" + m_site + "/ftp/bin";
            std::filesystem::create_directories(FsPath(bin));
            test::WriteFile(bin + "/Velquist.exe", m_build);
            m_www = "Z:" + servers.at("www") + "/" + m_site;
        }
    }
    void SetUp() override { ASSERT_FALSE(m_nginx.empty()) << "the servers of the test fixture are not running"; }

    void UseClient(CWinInetHttpClient::Settings settings)
    {
        m_engine.reset();
        m_client.emplace(std::move(settings));
        m_engine.emplace(*m_client, m_fileOutput, m_auth, m_fakes.boxes);
        m_engine->SetProductName("Velquist");
        m_engine->SetCancelFlag(&m_cancel.Flag());
    }
    static CWinInetHttpClient::Settings Direct()
    {
        CWinInetHttpClient::Settings settings;
        settings.proxy = "";
        return settings;
    }
    std::string Dir() const { return "/" + m_site + "/ftp/bin"; }
    int Probe(const std::string& host) { return m_engine->QueryRemoteSize("Velquist.exe", host, Dir()); }
    // Each download is a file made new: the previous one is let go and removed first.
    int Download(const std::string& host, int expected) { return Download(host, expected, m_view); }
    int Download(const std::string& host, int expected, IRetrievalProgress& view)
    {
        m_engine->TakeDownloadedFile();
        std::error_code ignored;
        std::filesystem::remove(FsPath(m_target), ignored);
        return m_engine->DownloadFile(m_target, host, Dir(), "Velquist.exe", m_buffer, sizeof m_buffer, expected, view);
    }
    // The downloaded bytes as the file holds them, once the engine has let the file go (it holds it unshared).
    std::string Downloaded()
    {
        m_engine->TakeDownloadedFile();
        return test::ReadFile(m_target);
    }

    std::string m_nginx;
    std::string m_squid;
    std::string m_logs;
    std::string m_site;
    std::string m_www;
    CFakeUpdateServices m_fakes;
    CFakeRegistryStore& m_store = m_fakes.store;
    CFakeUpdateDialogs& m_dialogs = m_fakes.dialogs;
    CWinFileOutput m_fileOutput;
    CCancellation m_cancel;
    CProxyAuthenticate m_auth {m_fakes.store, m_fakes.protector, m_fakes.dialogs};
    std::optional<CWinInetHttpClient> m_client;
    std::optional<CUpdateRequests> m_engine;
    test::CTempDir m_dir;
    std::string m_target = m_dir / "VelquistDownload.exe";
    std::string m_build = RandomBytes(300 * 1024 + 17);
    CFakeRetrievalProgress m_view;
    char m_buffer[CUpdateRequests::kTransferBufferSize] = {};
};

TEST_F(WinInetEngineTest, ProbesAndDownloadsABuildFromNginx)
{
    UseClient(Direct());
    const int size = Probe(m_nginx);
    ASSERT_EQ(size, static_cast<int>(m_build.size()));
    EXPECT_EQ(Download(m_nginx, size), size);
    EXPECT_EQ(m_engine->LastDownloadVerdict(), DownloadVerdict::Complete);
    EXPECT_TRUE(Downloaded() == m_build);
    EXPECT_EQ(m_view.m_positions.back(), 10000);
    EXPECT_EQ(m_view.m_statusTexts.back(), "300KB of 300KB downloaded");
    const std::string log = test::ReadFile(m_logs);
    EXPECT_NE(log.find("GET \"/" + m_site + "/ftp/bin/Velquist.exe\" HTTP/1.0 \"Velquist\""), std::string::npos) << log;
    EXPECT_NE(log.find("GET \"//" + m_site + "/ftp/bin/Velquist.exe\" HTTP/1.1 \"Velquist\" \"no-cache\" 200"),
              std::string::npos)
        << log;
}

TEST_F(WinInetEngineTest, VersionFileCasesAsBytesOnTheWire)
{
    UseClient(Direct());
    const struct {
        std::optional<std::string> file; // nullopt: absent (404)
        bool fetched;
        int number;
    } cases[] = {
        {"1007\n", true, 1007}, {"  1010abc", true, 1010}, {"", false, 0}, {"0", true, 0}, {std::nullopt, false, 0},
    };
    const std::string path = m_www + "/ftp/velquist.ver";
    for (const auto& c : cases) {
        std::filesystem::remove(FsPath(path));
        if (c.file) {
            test::WriteFile(path, *c.file);
        }
        char buffer[kVersionBufferSize];
        EXPECT_EQ(m_engine->FetchVersionText(m_site + "/ftp", "velquist.ver", m_nginx, buffer), c.fetched)
            << c.file.value_or("(absent)");
        EXPECT_EQ(ReadVersionNumber(buffer, sizeof buffer), c.number) << c.file.value_or("(absent)");
    }
}

TEST_F(WinInetEngineTest, CancelKeepsThePartialFile)
{
    UseClient(Direct());
    class CCancellingView final : public IRetrievalProgress {
    public:
        explicit CCancellingView(CCancellation& cancel) : m_cancel(cancel) { }
        void SetStatusText(const std::string&) override { }
        void SetProgressPos(int position) override
        {
            if (position > 0) {
                m_cancel.Cancel();
            }
        }
        void ShowAgain() override { }
        void DisableHide() override { }
        void Close() override { }

    private:
        CCancellation& m_cancel;
    };
    CCancellingView cancelling(m_cancel);
    EXPECT_EQ(Download(m_nginx, static_cast<int>(m_build.size()), cancelling), -1);
    EXPECT_EQ(m_engine->LastDownloadVerdict(), DownloadVerdict::Cancelled);
    const std::string partial = Downloaded();
    EXPECT_GE(partial.size(), static_cast<std::size_t>(CUpdateRequests::kTransferBufferSize));
    EXPECT_LE(partial.size(), 2U * CUpdateRequests::kTransferBufferSize);
    EXPECT_TRUE(partial == m_build.substr(0, partial.size()));
}

TEST_F(WinInetEngineTest, BadServersAreBounded)
{
    CWinInetHttpClient::Settings settings = Direct();
    settings.receiveTimeoutMs = 1000;
    settings.maxBodySize = 4096;
    UseClient(settings);
    {
        CScriptedServer tooLarge("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\nabc", true);
        EXPECT_EQ(Download(tooLarge.HostPort(), 3000), 0);
    }
    {
        CScriptedServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\nabc", true);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Download(stalling.HostPort(), 4000), 3);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        EXPECT_EQ(m_engine->LastDownloadVerdict(), DownloadVerdict::SizeNotAsExpected);
    }
    EXPECT_EQ(Probe("bad host/name"), -1);
}

// The version request and the size probe end by their deadline, however long the client would wait for a
// server that has stopped sending.
TEST_F(WinInetEngineTest, AStalledAnswerEndsAtTheDeadline)
{
    UseClient(Direct()); // a receive time-out of 60 s
    CScriptedServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n10", true);
    m_engine->SetDeadline(std::chrono::steady_clock::now() + 2s);
    const auto started = std::chrono::steady_clock::now();
    char buffer[kVersionBufferSize];
    m_engine->FetchVersionText(m_site + "/ftp", "velquist.ver", stalling.HostPort(), buffer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_STREQ(buffer, "10"); // what had arrived by then
    m_engine->SetDeadline(std::chrono::steady_clock::now() - 1s);
    EXPECT_EQ(Probe(m_nginx), -1);
    EXPECT_EQ(m_engine->LastErrorText(), "The update server did not answer in time.");
}

// WinINet waits for whole headers and its time-outs are per receive, so a server that trickles them would hold
// a request for as long as it likes: the deadline and a cancel must end the wait all the same.
TEST_F(WinInetEngineTest, TrickledHeadersEndAtTheDeadlineAndAtOnceOnCancel)
{
    UseClient(Direct()); // a receive time-out of 60 s, never reached: a byte comes every 200 ms
    CScriptedServer trickling("HTTP/1.1 200 OK\r\n", true, 200ms);
    m_engine->SetDeadline(std::chrono::steady_clock::now() + 2s);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Probe(trickling.HostPort()), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    EXPECT_EQ(m_engine->LastErrorText(), "The update server did not answer in time.");

    // The download has no deadline; Cancel (or the program's end) must still free the worker at once.
    std::thread cancel([this] {
        std::this_thread::sleep_for(500ms);
        m_cancel.Cancel();
    });
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(Download(trickling.HostPort(), 100), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    cancel.join();
}

TEST_F(WinInetEngineTest, SquidAsksThreeTimesUntilThePairIsRight)
{
    CWinInetHttpClient::Settings settings;
    settings.proxy = m_squid;
    UseClient(settings);
    // Another name for the same server: WinINet would reuse the earlier tests' direct connections to 127.0.0.1.
    const std::string nginx = "localhost" + m_nginx.substr(m_nginx.find(':'));
    m_dialogs.m_proxyAnswers = {{0, "velquist", "wrong-1"}, {0, "velquist", "wrong-2"}, {0, "velquist", "s3cret pass"}};
    const int size = Probe(nginx);
    EXPECT_EQ(size, static_cast<int>(m_build.size()));
    EXPECT_EQ(m_dialogs.m_proxyAsked, 3);
    // The stored pair now serves the download without a question.
    EXPECT_EQ(Download(nginx, size), size);
    EXPECT_EQ(m_dialogs.m_proxyAsked, 3);
    EXPECT_TRUE(Downloaded() == m_build);
    EXPECT_EQ(UnprotectCredential(m_fakes.protector, m_store.Text(kProxyKey, kProxyPassword)), "s3cret pass");
}

// With the system's settings the proxy is known by name, so a pair is sent only to the proxy it was stored
// for; Wine takes the system's proxy from http_proxy.
TEST_F(WinInetEngineTest, TheSystemsProxyIsKnownByNameAndGetsOnlyItsOwnPair)
{
    test::CScopedEnv proxy("http_proxy", "http://" + m_squid);
    UseClient(CWinInetHttpClient::Settings {});
    const std::string nginx = "localhost" + m_nginx.substr(m_nginx.find(':'));
    m_store.SetString(kProxyKey, kProxyUsername, ProtectCredential(m_fakes.protector, "velquist").value());
    m_store.SetString(kProxyKey, kProxyPassword, ProtectCredential(m_fakes.protector, "s3cret pass").value());
    m_store.SetString(kProxyKey, kProxyServer, "elsewhere.test:3128");
    m_dialogs.m_proxyAnswers = {{1, "", ""}};
    EXPECT_EQ(Probe(nginx), 0); // another proxy's pair is not offered: the user is asked, and cancels
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);

    m_store.SetString(kProxyKey, kProxyServer, m_squid);
    EXPECT_EQ(Probe(nginx), static_cast<int>(m_build.size()));
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
}

} // namespace
} // namespace velquist
