/*
 * Tests the three HTTP requests of the update engine, which are the size probe, the version text
 * and the download, against fakes for network, registry, dialogs and message boxes. A test scripts
 * the responses in the order they will be used, calls Probe, Version or Download, and then
 * examines the sends, the engine's verdict, the boxes and the target file. A challenge answered
 * with credentials causes another send, so one call can use up several scripted responses. The
 * fixture's engine lives through a whole test, so its state carries over between calls.
 */
#include "platform/fake/CFakeHttpClient.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "settings/Registry.h"
#include "support/TempFiles.h"
#include "update/CInternetUpdate.h"
#include "update/CredentialForms.h"
#include "update/VersionFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velquist {
namespace {

using Response = CFakeHttpClient::Response;

Response SendFails()
{
    Response response;
    response.sendFails = true;
    return response;
}

class HttpRequestsTest : public ::testing::Test {
protected:
    HttpRequestsTest()
    {
        m_engine.m_productName = "Velquist";
        m_engine.SetProgressView(m_view);
    }
    int Probe() { return m_engine.QueryRemoteSize("Velquist", "updates.test", "/ftp/bin"); }
    bool Version() { return m_engine.FetchVersionText("ftp", "velquist.ver", "updates.test", m_versionBuffer); }
    int Download(int expected)
    {
        return m_engine.DownloadFile(m_target, "updates.test", "/ftp/bin", "Velquist", m_buffer, sizeof m_buffer,
                                     expected);
    }
    // Values are stored in protected form, as the engine expects to find them; the tests read them
    // back with UnprotectCredential.
    void StorePair(const std::string& user, const std::string& password)
    {
        m_store.SetString(kProxyKey, kProxyUsername, ProtectCredential(user).value());
        m_store.SetString(kProxyKey, kProxyPassword, ProtectCredential(password).value());
    }

    // Order matters here: each fake is declared before the scoped object that installs it, and all
    // of them before the engine, so the engine is destroyed while its services still exist.
    CFakeRegistryStore m_store;
    CScopedRegistryStore m_scopedStore {m_store};
    CFakeMessageBox m_boxes;
    CScopedMessageBoxes m_scopedBoxes {m_boxes};
    CFakeUpdateDialogs m_dialogs;
    CFakeCredentialProtector m_protector;
    CScopedUpdateServices m_services {m_dialogs, m_protector};
    CFakeHttpClient m_http;
    CScopedHttpClient m_scopedHttp {m_http};
    std::shared_ptr<CFakeProgressView> m_view = std::make_shared<CFakeProgressView>();
    CInternetUpdate m_engine;
    test::CTempDir m_dir;
    std::string m_target = m_dir / "VelquistDownload";
    char m_buffer[CInternetUpdate::kTransferBufferSize] = {};
    char m_versionBuffer[kVersionBufferSize] = {};
};

TEST_F(HttpRequestsTest, EachRequestHasItsObjectNameVersionAndFlags)
{
    // The third value is the announced length. The probe reports it, 5 here, although the body is
    // empty.
    m_http.Script({200, "", 5});
    m_http.Script({200, "1007\n"});
    m_http.Script({200, "abcde"});
    EXPECT_EQ(Probe(), 5);
    EXPECT_TRUE(Version());
    EXPECT_EQ(Download(5), 5);
    const auto sends = m_http.Sends();
    ASSERT_EQ(sends.size(), 3U);
    // The three requests differ on purpose: only the probe uses HTTP 1.0 and leaves reload off,
    // and the download's object name starts with two slashes although it is given the same folder
    // as the probe.
    const struct {
        const char* objectName;
        bool http10;
        bool reload;
    } expected[]
        = {{"/ftp/bin/Velquist", true, false}, {"/ftp/velquist.ver", false, true}, {"//ftp/bin/Velquist", false, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sends[i].options.host, "updates.test");
        EXPECT_EQ(sends[i].options.objectName, expected[i].objectName);
        EXPECT_EQ(sends[i].options.http10, expected[i].http10);
        EXPECT_EQ(sends[i].options.reload, expected[i].reload);
        EXPECT_EQ(sends[i].options.userAgent, "Velquist");
    }
    // Compares addresses: the request must watch the engine's own flag, not a copy, to notice a
    // cancel while it runs.
    EXPECT_EQ(sends[2].options.abortFlag, &m_engine.m_cancelRequested);
}

TEST_F(HttpRequestsTest, ChallengesAreAnsweredWithStoredThenAskedCredentials)
{
    // 407 and 401 must be handled alike, both with the stored proxy pair.
    for (const int challenge : {407, 401}) {
        SCOPED_TRACE(challenge);
        // Fresh fakes for each round let the sends and prompts be counted from zero. The stored
        // pair is set again too, because the previous round leaves carol in the registry.
        CFakeHttpClient http;
        CScopedHttpClient scoped(http);
        CFakeUpdateDialogs dialogs;
        SetUpdateDialogs(&dialogs);
        StorePair("alice", "pw");
        // Three refusals and one success make four sends: without credentials, then as alice from
        // the store, then as bob and carol from the prompts.
        for (int i = 0; i < 3; ++i) {
            http.Script({challenge, "denied"});
        }
        http.Script({200, "", 123});
        dialogs.m_proxyAnswers = {{0, "bob", "pw2"}, {0, "carol", "pw3"}};
        EXPECT_EQ(Probe(), 123);
        // bForget FALSE reuses the stored pair without asking; each further challenge (TRUE) asks.
        EXPECT_EQ(dialogs.m_proxyAsked, 2);
        const auto sends = http.Sends();
        ASSERT_EQ(sends.size(), 4U);
        EXPECT_EQ(sends[0].proxyUsername, "");
        EXPECT_EQ(sends[1].proxyUsername + "/" + sends[1].proxyPassword, "alice/pw");
        EXPECT_EQ(sends[2].proxyUsername + "/" + sends[2].proxyPassword, "bob/pw2");
        EXPECT_EQ(sends[3].proxyUsername + "/" + sends[3].proxyPassword, "carol/pw3");
        // Back to zero after the success, so the next round again tries the stored pair before it
        // asks.
        EXPECT_EQ(m_engine.m_credentialsSent, 0);
        EXPECT_EQ(UnprotectCredential(m_store.Text(kProxyKey, kProxyUsername)), "carol");
        // The local dialogs end with this round, so the fixture's are put back before the pointer
        // would dangle.
        SetUpdateDialogs(&m_dialogs);
    }
}

TEST_F(HttpRequestsTest, CancelledPromptEndsEachRequestWithItsOwnResult)
{
    // One challenge and one refused prompt for each of the three requests; a first value of 1
    // means cancelled, where 0 means accepted.
    for (int i = 0; i < 3; ++i) {
        m_http.Script({407, "denied"});
        m_dialogs.m_proxyAnswers.push_back({1, "", ""});
    }
    EXPECT_EQ(Probe(), 0);
    EXPECT_FALSE(Version());
    EXPECT_EQ(Download(100), 0);
    // The result 0 alone does not tell why nothing was downloaded; the verdict does.
    EXPECT_EQ(m_engine.LastDownloadVerdict(), DownloadVerdict::CannotStart);
    const auto records = m_boxes.Records();
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[0].text, "Error Proxy credentials request cancelled by user.");
    EXPECT_EQ(records[0].caption, "");
    EXPECT_FALSE(std::filesystem::exists(m_target));
}

TEST_F(HttpRequestsTest, AFailedResendLeavesTheFlagSetForTheNextRequest)
{
    StorePair("alice", "pw");
    // The challenge is answered with alice's pair, but that second send fails. The flag then stays
    // at 1, since no response arrived to clear it.
    m_http.Script({407, ""});
    m_http.Script(SendFails());
    EXPECT_EQ(Probe(), -1);
    EXPECT_EQ(m_engine.m_credentialsSent, 1);
    EXPECT_EQ(m_engine.LastErrorText(), "send failed");
    // The next challenge counts as a refusal of the pair: it is erased and the user asked.
    m_http.Script({407, ""});
    // The version request takes the 407, asks once, and is sent again with bob's pair, which gets
    // this success.
    m_http.Script({200, "1007"});
    m_dialogs.m_proxyAnswers.push_back({0, "bob", "pw2"});
    EXPECT_TRUE(Version());
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
}

TEST_F(HttpRequestsTest, RequestsThatCannotBeOpenedOrSentFail)
{
    // Without a request there is nothing to send, so no response is scripted for these three
    // calls.
    m_http.FailOpen(true);
    EXPECT_EQ(Probe(), -1);
    EXPECT_EQ(m_engine.LastErrorText(), "open failed");
    EXPECT_FALSE(Version());
    EXPECT_EQ(Download(10), 0);
    m_http.FailOpen(false);
    m_http.Script(SendFails());
    EXPECT_EQ(Probe(), -1);
    // Failures to open or send are told through results and LastErrorText only, with no message
    // box.
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(HttpRequestsTest, VersionRequestTakesUpToTheBufferFromASuccessOnly)
{
    const struct {
        Response response;
        bool result;
        // The 14 characters of "1008 in pieces" come 3 at a time, so the text must be joined from
        // five reads. The 2000 sevens are cut to the buffer's size.
        std::string text;
    } cases[] = {
        {{200, "1007\r\n"}, true, "1007\r\n"},
        {{200, ""}, false, ""},
        {{404, "1009 not found"}, false, ""},
        {{200, "1008 in pieces", -2, false, 3}, true, "1008 in pieces"},
        {{200, std::string(2000, '7')}, true, std::string(kVersionBufferSize, '7')},
    };
    for (const auto& c : cases) {
        m_http.Script(c.response);
        EXPECT_EQ(Version(), c.result) << c.response.body;
        // A full buffer has no terminating zero, hence strnlen. The buffer is shared by the cases,
        // so an empty text after a failure also shows that the earlier "1007" was cleared.
        EXPECT_EQ(std::string(m_versionBuffer, strnlen(m_versionBuffer, kVersionBufferSize)), c.text);
    }
}

TEST_F(HttpRequestsTest, ProbeGivesTheAnnouncedLengthWithinBounds)
{
    // No announced length (-1) gives 0, which differs from the -1 of a failed probe.
    m_http.Script({200, "x", -1});
    EXPECT_EQ(Probe(), 0);
    m_http.Script({404, "", 162});
    // The probe passes on the length whatever the status, so a 404 page of 162 bytes gives 162.
    EXPECT_EQ(Probe(), 162);
    // One byte over the limit is already refused, and the reason is left in LastErrorText.
    m_http.Script({200, "", CInternetUpdate::kMaxDownloadSize + 1});
    EXPECT_EQ(Probe(), -1);
    EXPECT_FALSE(m_engine.LastErrorText().empty());
}

TEST_F(HttpRequestsTest, ProgressIsAFractionOfTheExpectedSizeWhateverItIs)
{
    // Data arrives in chunks of 2048 bytes, and positions run to 10000. For 25000 bytes the first
    // position is 2048 * 10000 / 25000 = 819, rounded down. Thirteen chunks are needed, but the
    // last two both read "24KB of 24KB", which leaves 12 distinct lines.
    const struct {
        int size;
        std::size_t updates;
        int firstPosition;
        const char* firstStatus;
    } cases[] = {
        // updates: distinct status lines after "Update found"; a repeated text is not sent again
        {20480, 10, 1000, "2KB of 20KB downloaded"}, {10000, 5, 2048, "2KB of 9KB downloaded"},
        {25000, 12, 819, "2KB of 24KB downloaded"},  {5000, 2, 4096, "2KB of 4KB downloaded"},
        {1, 1, 10000, "0KB of 0KB downloaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        m_engine.TakeDownloadedFile(); // the download is always a file made new (an open file cannot go on Windows)
        std::filesystem::remove(m_target);
        auto view = std::make_shared<CFakeProgressView>();
        m_engine.SetProgressView(view);
        m_http.Script({200, std::string(static_cast<std::size_t>(c.size), 'b')});
        EXPECT_EQ(Download(c.size), c.size);
        EXPECT_EQ(m_engine.LastDownloadVerdict(), DownloadVerdict::Complete);
        EXPECT_EQ(test::ReadFile(m_target).size(), static_cast<std::size_t>(c.size));
        // One more than the updates, for the "Update found" line that comes first.
        ASSERT_EQ(view->m_statusTexts.size(), c.updates + 1);
        EXPECT_EQ(view->m_statusTexts[0], "Update found,  Please Wait...");
        EXPECT_EQ(view->m_statusTexts[1], c.firstStatus);
        ASSERT_FALSE(view->m_positions.empty());
        EXPECT_EQ(view->m_positions.front(), c.firstPosition);
        EXPECT_EQ(view->m_positions.back(), 10000);
        // Equal neighbours are allowed; the bar must only never move back.
        EXPECT_TRUE(std::is_sorted(view->m_positions.begin(), view->m_positions.end()));
    }
}

TEST_F(HttpRequestsTest, DownloadJudgesStatusAndSizeSoundly)
{
    const std::string body(10000, 'z');
    // The verdict rests on status and byte count together. Against 10000 expected bytes, an
    // announced 10004 is refused before any data is written, leaving an empty file. With no length
    // announced, reading stops at the first chunk past the expected size: 5 * 2048 = 10240. An
    // expected size of 0 never counts as complete.
    const struct {
        const char* name;
        Response response;
        int expected;
        int result;
        DownloadVerdict verdict;
        long long fileSize; // -1: no file
    } cases[] = {
        {"complete", {200, body}, 10000, 10000, DownloadVerdict::Complete, 10000},
        {"small reads", {200, body, -2, false, 700}, 10000, 10000, DownloadVerdict::Complete, 10000},
        {"404 page of the right size", {404, body}, 10000, -1, DownloadVerdict::NotFound, -1},
        {"connection drops",
         {200, body, -2, false, 1 << 20, 4096},
         10000,
         4096,
         DownloadVerdict::SizeNotAsExpected,
         4096},
        {"another Content-Length", {200, body + "more"}, 10000, 0, DownloadVerdict::SizeNotAsExpected, 0},
        {"no Content-Length, exact body", {200, body, -1}, 10000, 10000, DownloadVerdict::Complete, 10000},
        {"no Content-Length, longer body",
         {200, body + body, -1},
         10000,
         10240,
         DownloadVerdict::SizeNotAsExpected,
         10240},
        {"nothing announced", {200, "", -1}, 0, 0, DownloadVerdict::SizeNotAsExpected, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.TakeDownloadedFile();
        std::filesystem::remove(m_target);
        m_http.Script(c.response);
        EXPECT_EQ(Download(c.expected), c.result);
        EXPECT_EQ(m_engine.LastDownloadVerdict(), c.verdict);
        // A 404 must not create the file at all, while the size failures leave behind what was
        // written.
        if (c.fileSize < 0) {
            EXPECT_FALSE(std::filesystem::exists(m_target));
        } else {
            EXPECT_EQ(test::ReadFile(m_target).size(), static_cast<std::size_t>(c.fileSize));
        }
    }
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(HttpRequestsTest, CancelStopsAfterTheChunkInHandAndKeepsThePartialFile)
{
    // The cancel arrives during the second read, when 2 * 2048 = 4096 bytes have been delivered.
    // That chunk is still written, and no third one follows.
    m_http.m_onRead = [this](long long delivered) {
        if (delivered >= 4096) {
            m_engine.RequestCancel();
        }
    };
    m_http.Script({200, std::string(100000, 'c')});
    // The result is -1, not the 4096 bytes kept, so a caller cannot take the partial file for a
    // finished one.
    EXPECT_EQ(Download(100000), -1);
    EXPECT_EQ(m_engine.LastDownloadVerdict(), DownloadVerdict::Cancelled);
    EXPECT_EQ(test::ReadFile(m_target).size(), 4096U);
}

TEST_F(HttpRequestsTest, AnUnwritableTargetIsReported)
{
    // The parent folder does not exist, so opening the target for writing fails even though the
    // server answers properly.
    m_target = m_dir / "missing-folder/VelquistDownload";
    m_http.Script({200, "abc"});
    EXPECT_EQ(Download(3), 0);
    EXPECT_EQ(m_engine.LastDownloadVerdict(), DownloadVerdict::FileError);
    const auto records = m_boxes.Records();
    // Unlike a wrong size or a 404, this failure is shown to the user, and exactly once.
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].text, "Error opening file for write, check disk space and permissions");
    EXPECT_EQ(records[0].icon, MbIcon::Exclamation);
}

} // namespace
} // namespace velquist
