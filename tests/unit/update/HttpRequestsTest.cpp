/*
 * Checks the three requests of an update, the size probe, the version text and the download,
 * against a fake HTTP client that plays back scripted responses in order and records what was
 * sent. A 407 from a known proxy leads through CProxyAuthenticate to a stored or typed pair and a
 * new send, which uses up the next scripted response. The requests share one object, so the mark
 * that credentials were sent, the deadline and the cancel flag carry over from one request to the
 * next. Return values differ between the requests, and for a download the verdict tells apart
 * cases that return the same number.
 */
#include "platform/fake/CFakeUpdateServices.h"
#include "settings/Registry.h"
#include "support/TempFiles.h"
#include "support/TestSupport.h"
#include "threading/CCancellation.h"
#include "update/CProxyAuthenticate.h"
#include "update/CUpdateRequests.h"
#include "update/CredentialForms.h"
#include "update/VersionFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace velquist {
namespace {

using Response = CFakeHttpClient::Response;

Response SendFails()
{
    Response response;
    response.sendFails = true;
    return response;
}

// The references are bound to parts of m_fakes, and m_requests is built from m_auth, so the order
// of the members is also the order in which they must come into being.
class HttpRequestsTest : public ::testing::Test {
protected:
    HttpRequestsTest()
    {
        m_requests.SetProductName("Velquist");
        // The requests hold a pointer to this flag, so a test can cancel through m_cancel at any
        // moment, from another thread too.
        m_requests.SetCancelFlag(&m_cancel.Flag());
    }
    int Probe() { return m_requests.QueryRemoteSize("Velquist", "updates.test", "/ftp/bin"); }
    bool Version() { return m_requests.FetchVersionText("ftp", "velquist.ver", "updates.test", m_versionBuffer); }
    // Passes the expected size separately from what the response announces, so a test can make the
    // two disagree.
    int Download(int expected, IRetrievalProgress& view)
    {
        return m_requests.DownloadFile(m_target, "updates.test", "/ftp/bin", "Velquist", m_buffer, sizeof m_buffer,
                                       expected, view);
    }
    int Download(int expected) { return Download(expected, m_view); }
    // Stores a pair in the protected form but no proxy server name; a test that ties the pair to a
    // proxy sets that value itself.
    void StorePair(const std::string& user, const std::string& password)
    {
        m_fakes.store.SetString(kProxyKey, kProxyUsername, ProtectCredential(m_fakes.protector, user).value());
        m_fakes.store.SetString(kProxyKey, kProxyPassword, ProtectCredential(m_fakes.protector, password).value());
    }

    CFakeUpdateServices m_fakes;
    CFakeHttpClient& m_http = m_fakes.http;
    CFakeUpdateDialogs& m_dialogs = m_fakes.dialogs;
    CFakeMessageBox& m_boxes = m_fakes.boxes;
    CCancellation m_cancel;
    CProxyAuthenticate m_auth {m_fakes.store, m_fakes.protector, m_fakes.dialogs};
    CUpdateRequests m_requests {m_fakes.http, m_fakes.fileOutput, m_auth, m_fakes.boxes};
    CFakeRetrievalProgress m_view;
    test::CTempDir m_dir;
    std::string m_target = m_dir / "VelquistDownload";
    char m_buffer[CUpdateRequests::kTransferBufferSize] = {};
    char m_versionBuffer[kVersionBufferSize] = {};
};

TEST_F(HttpRequestsTest, EachRequestHasItsObjectNameVersionAndFlags)
{
    // The third field is the announced Content-Length. The probe needs only that number, so the
    // body can stay empty.
    m_http.Script({200, "", 5});
    m_http.Script({200, "1007\n"});
    m_http.Script({200, "abcde"});
    EXPECT_EQ(Probe(), 5);
    EXPECT_TRUE(Version());
    EXPECT_EQ(Download(5), 5);
    const auto sends = m_http.Sends();
    ASSERT_EQ(sends.size(), 3U);
    // Only the probe uses HTTP/1.0, and only the other two ask for a reload. The download puts a
    // slash in front of a folder that already has one, so its object name begins with two, while
    // the probe's does not.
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
        EXPECT_EQ(sends[i].options.abortFlag, &m_cancel.Flag());
    }
}

TEST_F(HttpRequestsTest, ChallengesAreAnsweredWithStoredThenAskedCredentials)
{
    StorePair("alice", "pw");
    // Three refusals and a success make four sends: without a pair, with the stored pair, then
    // with each of the two typed ones.
    for (int i = 0; i < 3; ++i) {
        m_http.Script({407, "denied"});
    }
    m_http.Script({200, "", 123});
    m_dialogs.m_proxyAnswers = {{0, "bob", "pw2"}, {0, "carol", "pw3"}};
    EXPECT_EQ(Probe(), 123);
    // bForget FALSE reuses the stored pair without asking; each further challenge (TRUE) asks.
    EXPECT_EQ(m_dialogs.m_proxyAsked, 2);
    const auto sends = m_http.Sends();
    ASSERT_EQ(sends.size(), 4U);
    EXPECT_EQ(sends[0].proxyUsername, "");
    EXPECT_EQ(sends[1].proxyUsername + "/" + sends[1].proxyPassword, "alice/pw");
    EXPECT_EQ(sends[2].proxyUsername + "/" + sends[2].proxyPassword, "bob/pw2");
    EXPECT_EQ(sends[3].proxyUsername + "/" + sends[3].proxyPassword, "carol/pw3");
    // The mark is cleared once a request gets through; left set, it would make the next challenge
    // count as a refusal of a good pair.
    EXPECT_FALSE(m_requests.CredentialsSent());
    EXPECT_EQ(UnprotectCredential(m_fakes.protector, m_fakes.store.Text(kProxyKey, kProxyUsername)), "carol");
    // The proxy's name is stored with the pair, so that later the pair is offered only to that
    // proxy.
    EXPECT_EQ(m_fakes.store.Text(kProxyKey, kProxyServer), "proxy.test:3128");
}

TEST_F(HttpRequestsTest, OnlyAProxysChallengeGetsCredentials)
{
    // A server's 401, or a 407 on a request that goes through no known proxy, is an answer like any other:
    // the stored pair is not sent and nobody is asked.
    StorePair("alice", "pw");
    Response unauthorized {401, "who are you"};
    Response directChallenge {407, "denied"};
    // An empty proxy name stands for a request that went straight to the server.
    directChallenge.proxy = "";
    for (const Response& response : {unauthorized, directChallenge}) {
        SCOPED_TRACE(response.status);
        m_http.Script(response);
        EXPECT_FALSE(Version());
        m_http.Script(response);
        // Any status but a success ends a download with -1 and NotFound, even though the announced
        // size may match: the body "denied" is never written as a program.
        EXPECT_EQ(Download(12), -1);
        EXPECT_EQ(m_requests.LastDownloadVerdict(), DownloadVerdict::NotFound);
    }
    EXPECT_EQ(m_dialogs.m_proxyAsked, 0);
    for (const auto& sent : m_http.Sends()) {
        EXPECT_EQ(sent.proxyUsername + sent.proxyPassword, "");
    }
    // The pair goes to the proxy it was stored for, and a different proxy gets the user's answer instead.
    m_fakes.store.SetString(kProxyKey, kProxyServer, "proxy.test:3128");
    Response otherProxy {407, "denied"};
    otherProxy.proxy = "wpad.test:8080";
    m_http.Script(otherProxy);
    m_http.Script({200, "1007"});
    m_dialogs.m_proxyAnswers.push_back({0, "bob", "pw2"});
    EXPECT_TRUE(Version());
    // The stored pair was not tried first: its proxy is a different one, so the user is asked at
    // the first challenge.
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
    EXPECT_EQ(m_http.Sends().back().proxyUsername, "bob");
}

TEST_F(HttpRequestsTest, CancelledPromptEndsEachRequestWithItsOwnResult)
{
    for (int i = 0; i < 3; ++i) {
        m_http.Script({407, "denied"});
        m_dialogs.m_proxyAnswers.push_back({1, "", ""});
    }
    // A cancelled prompt gives 0 from the probe, where a failed open or send gives -1. The version
    // request has only false for both.
    EXPECT_EQ(Probe(), 0);
    EXPECT_FALSE(Version());
    EXPECT_EQ(Download(100), 0);
    EXPECT_EQ(m_requests.LastDownloadVerdict(), DownloadVerdict::CannotStart);
    const auto records = m_boxes.Records();
    // One box for each of the three requests, with the same text as far as the first shows.
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[0].text, "Error Proxy credentials request cancelled by user.");
    EXPECT_EQ(records[0].caption, "");
    EXPECT_FALSE(std::filesystem::exists(m_target));
}

TEST_F(HttpRequestsTest, EscapeEndsTheRequestAndThreeRefusedPairsStopTheQuestions)
{
    // Escape or the close box, even with a half typed: nothing is sent, as for Cancel.
    m_http.Script({407, "denied"});
    m_dialogs.m_proxyAnswers.push_back({2, "", "half"});
    EXPECT_FALSE(Version());
    ASSERT_EQ(m_http.Sends().size(), 1U);
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "Error Proxy credentials request cancelled by user.");

    // A proxy that refuses every pair: after the third refusal nobody is asked again and the pair is gone.
    for (int i = 0; i < 4; ++i) {
        m_http.Script({407, "denied"});
    }
    m_dialogs.m_proxyAnswers = {{0, "a", "1"}, {0, "b", "2"}, {0, "c", "3"}, {0, "d", "4"}};
    EXPECT_EQ(Probe(), 0);
    EXPECT_EQ(m_dialogs.m_proxyAsked, 4); // Escape above, then three pairs
    // One send for the request ended by Escape and four for the probe: one without a pair and
    // three with the typed ones.
    EXPECT_EQ(m_http.Sends().size(), 5U);
    ASSERT_EQ(m_boxes.Records().size(), 2U);
    EXPECT_EQ(m_boxes.Records()[1].text,
              "The proxy server refused the user name and password three times, so the update was stopped.  Check "
              "them with your network administrator.");
    // Mark and stored pair are both cleared on giving up, so a later update starts anew and does
    // not send the refused pair again.
    EXPECT_FALSE(m_requests.CredentialsSent());
    EXPECT_EQ(m_fakes.store.Text(kProxyKey, kProxyUsername), "");
    EXPECT_EQ(m_fakes.store.Text(kProxyKey, kProxyPassword), "");
}

TEST_F(HttpRequestsTest, AFailedResendLeavesTheFlagSetForTheNextRequest)
{
    StorePair("alice", "pw");
    // The stored pair answers this challenge, but the second send fails, so nobody learns whether
    // the proxy would have accepted it.
    m_http.Script({407, ""});
    m_http.Script(SendFails());
    EXPECT_EQ(Probe(), -1);
    EXPECT_TRUE(m_requests.CredentialsSent());
    EXPECT_EQ(m_requests.LastErrorText(), "send failed");
    // The next challenge counts as a refusal of the pair: it is erased and the user asked.
    m_http.Script({407, ""});
    m_http.Script({200, "1007"});
    m_dialogs.m_proxyAnswers.push_back({0, "bob", "pw2"});
    EXPECT_TRUE(Version());
    // The pair is not offered a second time: with the mark still set, the first challenge goes
    // straight to the user.
    EXPECT_EQ(m_dialogs.m_proxyAsked, 1);
}

TEST_F(HttpRequestsTest, RequestsThatCannotBeOpenedOrSentFail)
{
    m_http.FailOpen(true);
    EXPECT_EQ(Probe(), -1);
    EXPECT_EQ(m_requests.LastErrorText(), "open failed");
    EXPECT_FALSE(Version());
    // A download that cannot be opened returns 0, not the -1 it gives for an unwanted status.
    EXPECT_EQ(Download(10), 0);
    m_http.FailOpen(false);
    m_http.Script(SendFails());
    EXPECT_EQ(Probe(), -1);
    // Failures of the connection are left to the return value and the error text; no message box
    // is shown here.
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(HttpRequestsTest, VersionRequestTakesUpToTheBufferFromASuccessOnly)
{
    // The rows share one buffer, so the empty text after "1007\r\n" also shows that a request
    // without a result clears it. The fourth response arrives three bytes at a time and must be
    // put together.
    const struct {
        Response response;
        bool result;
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
        // A full buffer has no terminating zero, as with the 2000 sevens, so the length is
        // searched only within the buffer.
        EXPECT_EQ(std::string(m_versionBuffer, strnlen(m_versionBuffer, kVersionBufferSize)), c.text);
    }
}

TEST_F(HttpRequestsTest, ProbeGivesTheAnnouncedLengthWithinBounds)
{
    // With no Content-Length, given as -1, the probe answers 0, which is not the error value.
    m_http.Script({200, "x", -1});
    EXPECT_EQ(Probe(), 0);
    // The probe does not judge the status: the length of a 404 page is returned like that of a
    // file.
    m_http.Script({404, "", 162});
    EXPECT_EQ(Probe(), 162);
    m_http.Script({200, "", CUpdateRequests::kMaxDownloadSize});
    EXPECT_EQ(Probe(), CUpdateRequests::kMaxDownloadSize);
    // The limit itself is allowed and one byte more is refused, with an error text that says so.
    m_http.Script({200, "", CUpdateRequests::kMaxDownloadSize + 1});
    EXPECT_EQ(Probe(), -1);
    EXPECT_FALSE(m_requests.LastErrorText().empty());
}

TEST_F(HttpRequestsTest, ProgressIsAFractionOfTheExpectedSizeWhateverItIs)
{
    // Positions run to 10000 and fractions are cut off: after the first 2048 of 25000 bytes, 2048
    // * 10000 / 25000 gives 819. Kilobytes are cut too, so 10000 bytes show as 9KB. For 5000 bytes
    // the status after 4096 and after 5000 is "4KB of 4KB", which leaves two updates from three
    // reads.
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
        m_requests.TakeDownloadedFile(); // the download is always a file made new (an open file cannot go on Windows)
        std::filesystem::remove(m_target);
        CFakeRetrievalProgress view;
        m_http.Script({200, std::string(static_cast<std::size_t>(c.size), 'b')});
        EXPECT_EQ(Download(c.size, view), c.size);
        EXPECT_EQ(m_requests.LastDownloadVerdict(), DownloadVerdict::Complete);
        EXPECT_EQ(test::ReadFile(m_target).size(), static_cast<std::size_t>(c.size));
        // One more than the updates, for the "Update found" line that comes first.
        ASSERT_EQ(view.m_statusTexts.size(), c.updates + 1);
        EXPECT_EQ(view.m_statusTexts[0], "Update found,  Please Wait...");
        EXPECT_EQ(view.m_statusTexts[1], c.firstStatus);
        ASSERT_FALSE(view.m_positions.empty());
        EXPECT_EQ(view.m_positions.front(), c.firstPosition);
        EXPECT_EQ(view.m_positions.back(), 10000);
        // The bar may stand still but must not move back.
        EXPECT_TRUE(std::is_sorted(view.m_positions.begin(), view.m_positions.end()));
    }
}

TEST_F(HttpRequestsTest, DownloadJudgesStatusAndSizeSoundly)
{
    // In the responses a length of -2 announces the body's own size and -1 announces none. The
    // longer body without a length is stopped after the read that passes the expected size: five
    // reads of 2048 bytes make 10240, of 20000 available.
    const std::string body(10000, 'z');
    const struct {
        const char* name;
        Response response;
        int expected;
        int result;
        DownloadVerdict verdict;
        // A size that is wrong from the start creates no file, as when 10004 bytes are announced
        // for 10000. A size that turns out wrong while reading leaves what had arrived, such as
        // the 4096 bytes before the connection dropped.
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
        {"another Content-Length", {200, body + "more"}, 10000, 0, DownloadVerdict::SizeNotAsExpected, -1},
        {"no Content-Length, exact body", {200, body, -1}, 10000, 10000, DownloadVerdict::Complete, 10000},
        {"no Content-Length, longer body",
         {200, body + body, -1},
         10000,
         10240,
         DownloadVerdict::SizeNotAsExpected,
         10240},
        {"nothing announced", {200, "", -1}, 0, 0, DownloadVerdict::SizeNotAsExpected, -1},
        {"announced above the cap",
         {200, body, CUpdateRequests::kMaxDownloadSize + 1},
         static_cast<int>(CUpdateRequests::kMaxDownloadSize + 1),
         0,
         DownloadVerdict::SizeNotAsExpected,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets go of the file of the row before and deletes it; otherwise a leftover file would
        // spoil the rows that expect none.
        m_requests.TakeDownloadedFile();
        std::filesystem::remove(m_target);
        m_http.Script(c.response);
        EXPECT_EQ(Download(c.expected), c.result);
        EXPECT_EQ(m_requests.LastDownloadVerdict(), c.verdict);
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
    // Called with the number of bytes delivered so far, so the cancel comes at a known point in
    // the middle of the transfer.
    m_http.m_onRead = [this](long long delivered) {
        if (delivered >= 4096) {
            m_cancel.Cancel();
        }
    };
    m_http.Script({200, std::string(100000, 'c')});
    EXPECT_EQ(Download(100000), -1);
    EXPECT_EQ(m_requests.LastDownloadVerdict(), DownloadVerdict::Cancelled);
    // Two reads of 2048 bytes: the one during which the cancel came is still written, and no third
    // one follows.
    EXPECT_EQ(test::ReadFile(m_target).size(), 4096U);
}

TEST_F(HttpRequestsTest, AnUnwritableTargetIsReported)
{
    // The parent folder does not exist, so the file cannot be created, although the request itself
    // succeeds.
    m_target = m_dir / "missing-folder/VelquistDownload";
    m_http.Script({200, "abc"});
    // The result 0 is the same as for a request that never opened; only the verdict FileError
    // tells them apart.
    EXPECT_EQ(Download(3), 0);
    EXPECT_EQ(m_requests.LastDownloadVerdict(), DownloadVerdict::FileError);
    const auto records = m_boxes.Records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].text, "Error opening file for write, check disk space and permissions");
    EXPECT_EQ(records[0].icon, MbIcon::Exclamation);
}

TEST_F(HttpRequestsTest, AStalledAnswerEndsAtTheDeadlineOrAtOnceOnCancel)
{
    Response stalled {200, "1007"};
    stalled.stall = true;
    // The deadline is a point in time, not a length of time, so it has to be set again before each
    // part that needs a new one.
    m_requests.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    m_http.Script(stalled);
    EXPECT_FALSE(Version());
    // A request that ran out of time is not sent again.
    EXPECT_EQ(m_http.Sends().size(), 1U);

    // Time in the credentials prompt does not count: the pair typed after the deadline is still sent.
    m_requests.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    m_http.Script({407, ""});
    m_http.Script({200, "1007"});
    // The prompt takes 300 ms and the deadline is 200 ms away, so the request would fail if the
    // waiting time were counted.
    m_dialogs.m_onAsked = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    m_dialogs.m_proxyAnswers.push_back({0, "bob", "pw"});
    EXPECT_TRUE(Version());
    m_dialogs.m_onAsked = nullptr;

    // No deadline: a cancel from another thread ends the wait.
    m_requests.SetDeadline(std::chrono::steady_clock::time_point::max());
    m_http.Script(stalled);
    std::thread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_cancel.Cancel();
    });
    EXPECT_FALSE(Version());
    // The thread uses this fixture and must be joined before the test ends; destroying a thread
    // that is still joinable ends the program. The check before it is an EXPECT, so a failure does
    // not skip the join.
    cancel.join();
}

// A server that trickles its headers holds Send, not Read: the version request and the size probe must hand
// their deadline to the request itself, and a cancel must end the wait too.
TEST_F(HttpRequestsTest, AServerThatNeverFinishesItsHeadersIsLeftAtTheDeadlineOrOnCancel)
{
    Response silent {200, "1007"};
    silent.stallHeaders = true;
    // Both requests below run against this one deadline, so the second starts with most or all of
    // it used up and must still return.
    m_requests.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    m_http.Script(silent);
    EXPECT_EQ(Probe(), -1);
    m_http.Script(silent);
    EXPECT_FALSE(Version());

    m_requests.SetDeadline(std::chrono::steady_clock::time_point::max());
    m_http.Script(silent);
    std::thread cancel([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_cancel.Cancel();
    });
    // Cancelled before any headers came, the download returns 0; a cancel in the middle of the
    // body gives -1.
    EXPECT_EQ(Download(4), 0);
    cancel.join();
}

} // namespace
} // namespace velquist
