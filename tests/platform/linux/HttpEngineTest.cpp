/*
 * Runs the update requests over the libcurl client against local servers: nginx for plain
 * transfers, Squid and tinyproxy for proxy logins, and scripted servers that send one fixed
 * response. The fixture puts a random build into the web root and supplies fakes for the store,
 * the protector and the dialogs. A test first calls UseClient, since m_requests is empty until
 * then, and then probes, downloads or fetches the version text. Results are checked against the
 * verdict, the bytes on disk, the dialogs asked and the servers' access logs.
 */
#include "platform/fake/CFakeUpdateServices.h"
#include "platform/linux/CCurlHttpClient.h"
#include "platform/linux/FileOutput.h"
#include "settings/Registry.h"
#include "support/HttpServers.h"
#include "threading/CCancellation.h"
#include "update/CProxyAuthenticate.h"
#include "update/CUpdateRequests.h"
#include "update/CredentialForms.h"
#include "update/VersionFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace velquist {
namespace {

std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFFU);
    }
    return bytes;
}

// A progress view that presses Cancel once the first chunk has been shown.
class CCancellingView final : public IRetrievalProgress {
public:
    explicit CCancellingView(CCancellation& cancel) : m_cancel(cancel) { }
    void SetStatusText(const std::string&) override { }
    void SetProgressPos(int position) override
    {
        // Position 0 is let through, so a report made before data has arrived does not end the
        // transfer too early.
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

class HttpEngineTest : public ::testing::Test {
protected:
    HttpEngineTest()
    {
        std::filesystem::create_directories(m_www / "ftp/bin");
        test::WriteFile(m_www / "ftp/bin/Velquist", m_build);
    }
    void UseClient(CCurlHttpClient::Settings settings)
    {
        // m_requests is built on *m_client, so it has to go before emplace destroys the client and
        // makes the new one in its place.
        m_requests.reset();
        m_client.emplace(std::move(settings));
        m_requests.emplace(*m_client, m_fileOutput, m_auth, m_fakes.boxes);
        m_requests->SetProductName("Velquist");
        m_requests->SetCancelFlag(&m_cancel.Flag());
    }
    CCurlHttpClient::Settings Direct()
    {
        CCurlHttpClient::Settings settings;
        settings.proxy = "";
        return settings;
    }
    int Probe(const std::string& host) { return m_requests->QueryRemoteSize("Velquist", host, "/ftp/bin"); }
    int Download(const std::string& host, int expected, const std::string& file = "Velquist")
    {
        return Download(host, expected, m_view, file);
    }
    // As the retrieval does, into a file made new.
    int Download(const std::string& host, int expected, IRetrievalProgress& view, const std::string& file = "Velquist")
    {
        // Several downloads can run in one test, and a leftover would pass for new output: in
        // MisbehavingServersEndInASizeVerdict the second case leaves 5000 bytes where the third
        // expects 0.
        std::filesystem::remove(m_target);
        return m_requests->DownloadFile(m_target, host, "/ftp/bin", file, m_buffer, sizeof m_buffer, expected, view);
    }
    std::string Protected(const std::string& text) { return ProtectCredential(m_fakes.protector, text).value(); }

    CFakeUpdateServices m_fakes;
    // These two refer into m_fakes and have to stay declared after it; m_auth shares the same
    // objects.
    CFakeRegistryStore& m_store = m_fakes.store;
    CFakeUpdateDialogs& m_dialogs = m_fakes.dialogs;
    CLinuxFileOutput m_fileOutput;
    CCancellation m_cancel;
    CProxyAuthenticate m_auth {m_fakes.store, m_fakes.protector, m_fakes.dialogs};
    std::optional<CCurlHttpClient> m_client;
    std::optional<CUpdateRequests> m_requests;
    test::CTempDir m_www;
    test::CTempDir m_dir;
    std::string m_target = m_dir / "VelquistDownload";
    // 307217 bytes. The odd 17 vanish from the progress text, where 307217 / 1024 shows as 300KB.
    std::string m_build = RandomBytes(300 * 1024 + 17);
    CFakeRetrievalProgress m_view;
    char m_buffer[CUpdateRequests::kTransferBufferSize] = {};
};

TEST_F(HttpEngineTest, ProbesAndDownloadsABuildFromNginx)
{
    test::CNginx nginx(m_www.Path());
    ASSERT_TRUE(nginx.Ok()) << nginx.ErrorLog();
    UseClient(Direct());
    const int size = Probe(nginx.HostPort());
    ASSERT_EQ(size, static_cast<int>(m_build.size()));
    EXPECT_EQ(Download(nginx.HostPort(), size), size);
    EXPECT_EQ(m_requests->LastDownloadVerdict(), DownloadVerdict::Complete);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KB of binary data.
    EXPECT_TRUE(test::ReadFile(m_target) == m_build);
    // The mask leaves the nine rwx bits, which must come to 0700: the owner can run the file,
    // group and others get nothing.
    EXPECT_EQ(std::filesystem::status(m_target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(m_view.m_positions.back(), 10000);
    EXPECT_EQ(m_view.m_statusTexts.back(), "300KB of 300KB downloaded");
    const std::string log = nginx.AccessLog();
    // The probe and the download must appear in two distinct forms: one as HTTP/1.0 with "-" in
    // the last quoted field, the other as HTTP/1.1 with a doubled leading slash and "no-cache".
    EXPECT_NE(log.find("GET \"/ftp/bin/Velquist\" HTTP/1.0 \"Velquist\" \"-\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET \"//ftp/bin/Velquist\" HTTP/1.1 \"Velquist\" \"no-cache\" 200"), std::string::npos) << log;
}

TEST_F(HttpEngineTest, VersionFileCasesAsBytesOnTheWire)
{
    test::CNginx nginx(m_www.Path());
    ASSERT_TRUE(nginx.Ok());
    UseClient(Direct());
    const struct {
        std::optional<std::string> file; // nullopt: absent (404)
        // Separate from the number: an HTML page counts as fetched although it reads as version 0,
        // while an empty file counts as not fetched.
        bool fetched;
        int number;
    } cases[] = {
        {"1007\n", true, 1007},
        {"1006", true, 1006},
        {"  1010abc", true, 1010},
        {"", false, 0},
        {"<html><body>Moved</body></html>", true, 0},
        {"0", true, 0},
        {"12345", true, 12345},
        {std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        // Clears the previous row's file; otherwise the absent case would be served "12345" from
        // the row before it.
        std::filesystem::remove(m_www / "ftp/velquist.ver");
        if (c.file) {
            test::WriteFile(m_www / "ftp/velquist.ver", *c.file);
        }
        char buffer[kVersionBufferSize];
        EXPECT_EQ(m_requests->FetchVersionText("ftp", "velquist.ver", nginx.HostPort(), buffer), c.fetched)
            << c.file.value_or("(absent)");
        // Read after a failed fetch as well. The buffer starts uninitialised, so FetchVersionText
        // has to leave something in it that reads as 0 even when it returns false.
        EXPECT_EQ(ReadVersionNumber(buffer, sizeof buffer), c.number) << c.file.value_or("(absent)");
    }
    EXPECT_NE(nginx.AccessLog().find("GET \"/ftp/velquist.ver\" HTTP/1.1 \"Velquist\" \"no-cache\""),
              std::string::npos);
}

TEST_F(HttpEngineTest, AMissingBuildIsNotFoundAndWritesNothing)
{
    test::CNginx nginx(m_www.Path());
    ASSERT_TRUE(nginx.Ok());
    UseClient(Direct());
    const int pageSize = m_requests->QueryRemoteSize("Missing", nginx.HostPort(), "/ftp/bin");
    EXPECT_GT(pageSize, 0); // the error page's length
    // Passing the error page's own length makes the sizes agree, so the refusal has to come from
    // the HTTP status and not from a length mismatch.
    EXPECT_EQ(Download(nginx.HostPort(), pageSize, "Missing"), -1);
    EXPECT_EQ(m_requests->LastDownloadVerdict(), DownloadVerdict::NotFound);
    EXPECT_FALSE(std::filesystem::exists(m_target));
}

TEST_F(HttpEngineTest, MisbehavingServersEndInASizeVerdict)
{
    const std::string body = RandomBytes(8000);
    // A row holds the raw response, the size the probe reads from it and the outcome of a download
    // expecting that size. First row: 20000 bytes are announced and 8000 sent, so the download
    // returns 8000 with SizeNotAsExpected and the file keeps those bytes. Second row: 8000 are
    // sent after announcing 5000, and the transfer ends at 5000 as Complete. Third row: with no
    // length announced the probe gives 0, and the download returns 0 and leaves no bytes.
    const struct {
        const char* name;
        std::string response;
        int probe;
        int expected;
        int result;
        DownloadVerdict verdict;
        std::size_t fileSize;
    } cases[] = {
        {"connection drops", "HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body, 20000, 20000, 8000,
         DownloadVerdict::SizeNotAsExpected, 8000},
        {"more bytes than announced", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body, 5000, 5000, 5000,
         DownloadVerdict::Complete, 5000},
        {"no Content-Length", "HTTP/1.0 200 OK\r\n\r\n" + body, 0, 0, 0, DownloadVerdict::SizeNotAsExpected, 0},
    };
    UseClient(Direct());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CScriptedHttpServer server(c.response);
        EXPECT_EQ(Probe(server.HostPort()), c.probe);
        EXPECT_EQ(Download(server.HostPort(), c.expected), c.result);
        EXPECT_EQ(m_requests->LastDownloadVerdict(), c.verdict);
        const std::string written = test::ReadFile(m_target);
        EXPECT_EQ(written.size(), c.fileSize);
        EXPECT_TRUE(written == body.substr(0, c.fileSize));
    }
}

TEST_F(HttpEngineTest, BadServersAreBounded)
{
    CCurlHttpClient::Settings settings = Direct();
    // Keeps the stalling case short. The 4096 limit below sits between the lengths the first two
    // servers announce: 9000 is over it, 4000 is under.
    settings.stallTimeoutSeconds = 1;
    settings.maxBodySize = 4096;
    UseClient(settings);
    {
        test::CScriptedHttpServer tooLarge("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\nabc", true);
        EXPECT_EQ(Download(tooLarge.HostPort(), 3000), 0); // above this client's limit: refused at the headers
        EXPECT_EQ(m_requests->LastDownloadVerdict(), DownloadVerdict::CannotStart);
    }
    {
        test::CScriptedHttpServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\nabc", true);
        EXPECT_EQ(Download(stalling.HostPort(), 4000), 3); // the stall ends the transfer
        EXPECT_EQ(m_requests->LastDownloadVerdict(), DownloadVerdict::SizeNotAsExpected);
    }
    {
        // The redirect leads from HTTP to another scheme, ftp; the probe has to fail with an error
        // text, not report a size.
        test::CScriptedHttpServer redirect("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/Velquist\r\n"
                                           "Content-Length: 0\r\n\r\n");
        EXPECT_EQ(Probe(redirect.HostPort()), -1);
        EXPECT_FALSE(m_requests->LastErrorText().empty());
    }
    EXPECT_EQ(Probe("127.0.0.1:" + std::to_string(test::FreePort())), -1);
    EXPECT_EQ(Probe("bad host/name"), -1);
}

TEST_F(HttpEngineTest, CancelKeepsThePartialFile)
{
    test::CNginx nginx(m_www.Path());
    ASSERT_TRUE(nginx.Ok());
    UseClient(Direct());
    CCancellingView cancelling(m_cancel);
    // A missing build returns -1 too, so the verdict is what tells a cancel apart; the result says
    // nothing of the bytes already written.
    EXPECT_EQ(Download(nginx.HostPort(), static_cast<int>(m_build.size()), cancelling), -1);
    EXPECT_EQ(m_requests->LastDownloadVerdict(), DownloadVerdict::Cancelled);
    // The chunk in hand when Cancel came, and at most the one already received after it.
    const std::string partial = test::ReadFile(m_target);
    EXPECT_GE(partial.size(), static_cast<std::size_t>(CUpdateRequests::kTransferBufferSize));
    EXPECT_LE(partial.size(), 2U * CUpdateRequests::kTransferBufferSize);
    EXPECT_TRUE(partial == m_build.substr(0, partial.size()));
}

TEST_F(HttpEngineTest, SquidAsksThreeTimesUntilThePairIsRight)
{
    test::CNginx nginx(m_www.Path());
    test::CSquid squid("velquist", "right-pass");
    ASSERT_TRUE(nginx.Ok());
    ASSERT_TRUE(squid.Ok());
    CCurlHttpClient::Settings settings;
    settings.proxy = squid.HostPort();
    UseClient(settings);
    m_dialogs.m_proxyAnswers = {{0, "velquist", "wrong-1"}, {0, "velquist", "wrong-2"}, {0, "velquist", "right-pass"}};
    const int size = Probe(nginx.HostPort());
    EXPECT_EQ(size, static_cast<int>(m_build.size()));
    EXPECT_EQ(m_dialogs.m_proxyAsked, 3);
    // The stored pair now serves the download without a question.
    EXPECT_EQ(Download(nginx.HostPort(), size), size);
    EXPECT_EQ(m_dialogs.m_proxyAsked, 3);
    EXPECT_EQ(UnprotectCredential(m_fakes.protector, m_store.Text(kProxyKey, kProxyPassword)), "right-pass");
    const std::string log = squid.AccessLog();
    std::size_t refusals = 0;
    // Restarting at at + 1 counts each refusal once. The probe meets three: the send without a
    // pair, wrong-1 and wrong-2; right-pass then gets through.
    for (auto at = log.find("/407 "); at != std::string::npos; at = log.find("/407 ", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 4U) << log; // three for the probe, one for the download's first send
}

TEST_F(HttpEngineTest, OnlyTheProxysOwn407GetsThePairAndA401NothingAtAll)
{
    test::CNginx nginx(m_www.Path());
    test::CTinyproxy tinyproxy("velquist", "right-pass");
    ASSERT_TRUE(nginx.Ok());
    ASSERT_TRUE(tinyproxy.Ok());
    test::WriteFile(m_www / "ftp/velquist.ver", "1007\n");
    char buffer[kVersionBufferSize];
    // A pair stored for another proxy is not offered to this one: the user is asked.
    m_store.SetString(kProxyKey, kProxyUsername, Protected("velquist"));
    m_store.SetString(kProxyKey, kProxyPassword, Protected("right-pass"));
    // The server name ties a stored pair to a proxy. The password planted here is the right one,
    // so offering it to tinyproxy would make the fetch succeed with no question asked.
    m_store.SetString(kProxyKey, kProxyServer, "elsewhere.test:3128");
    CCurlHttpClient::Settings settings;
    settings.proxy = tinyproxy.HostPort();
    UseClient(settings);
    m_dialogs.m_proxyAnswers = {{0, "velquist", "stale-pass"}};
    // tinyproxy answers a wrong pair with a 401, which is never answered: the request ends there.
    EXPECT_FALSE(m_requests->FetchVersionText("ftp", "velquist.ver", nginx.HostPort(), buffer));
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
    // The answer was stored under this proxy's address even though the proxy refused it, replacing
    // elsewhere.test:3128.
    EXPECT_EQ(m_store.Text(kProxyKey, kProxyServer), tinyproxy.HostPort());
    // The pair stored for this proxy, right now, is sent without a question.
    m_store.SetString(kProxyKey, kProxyPassword, Protected("right-pass"));
    // Replacing the password was enough, as the stored user name and server already fit this
    // proxy.
    EXPECT_TRUE(m_requests->FetchVersionText("ftp", "velquist.ver", nginx.HostPort(), buffer));
    EXPECT_EQ(ReadVersionNumber(buffer, sizeof buffer), 1007);
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
}

} // namespace
} // namespace velquist
