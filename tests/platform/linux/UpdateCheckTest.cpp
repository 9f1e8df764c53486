#include "platform/fake/CFakeUpdateServices.h"
#include "platform/linux/CCurlHttpClient.h"
#include "support/HttpServers.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "update/CInternetUpdate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// The engine with the real HTTP client and fakes for everything else.
struct CCheckRig {
    explicit CCheckRig(IHttpClient& client, std::chrono::milliseconds deadline = 30s)
        : engine({fakes.store, client, fakes.protector, fakes.fileOutput, fakes.installer, fakes.launcher,
                  fakes.network, fakes.fileSystem},
                 fakes.utility, fakes.Views(), RetrievalSettings {"", "", "", deadline})
    {
    }
    CFakeUpdateServices fakes;
    CInternetUpdate engine;
};

// The version file as nginx serves it, read by the update check of a program of the given version.
TEST(UpdateCheckServerTest, VersionFilesAndComparisons)
{
    test::CTempDir www;
    std::filesystem::create_directories(www / "ftp");
    test::CNginx nginx(www.Path());
    ASSERT_TRUE(nginx.Ok()) << nginx.ErrorLog();
    CCurlHttpClient::Settings direct;
    direct.proxy = "";
    CCurlHttpClient client(direct);
    test::CScopedEnv host("VELQUIST_UPDATE_HOST", nginx.HostPort());

    struct Case {
        const char* name;
        std::optional<std::string> file; // nullopt: no version file on the server
        std::string ownVersion;
        std::string offered; // the version shown in the question; empty: no question
    };
    const Case cases[] = {
        {"newer, with a line end", "1007\n", "1006", "V1.007"},
        {"the same", "1006\n", "1006", ""},
        {"older", "1005", "1006", ""},
        {"blanks, then digits and more", "  1010abc", "1006", "V1.010"},
        {"five digits", "12345", "1006", "V12.345"},
        {"empty file", "", "1006", ""},
        {"an error page", "<html><body>Server error</body></html>", "1006", ""},
        {"zero", "0", "1006", ""},
        {"missing: a 404 page", std::nullopt, "1006", ""},
        {"own version of 1.0.10.6 is numerically greater", "1007", "10106", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(www / "ftp/velquist.ver");
        if (c.file) {
            test::WriteFile(www / "ftp/velquist.ver", *c.file);
        }
        CCheckRig rig(client);
        CFakeUpdateDialogs& dialogs = rig.fakes.dialogs;
        CFakeMessageBox& boxes = rig.fakes.boxes;
        CInternetUpdate& engine = rig.engine;
        dialogs.m_installSaveAnswers = {1};
        engine.SetUrlDescriptors(c.ownVersion);

        const int wanted = engine.CheckForUpdate();
        EXPECT_TRUE(boxes.Records().empty());
        if (c.offered.empty()) {
            EXPECT_EQ(wanted, 0);
            EXPECT_TRUE(dialogs.m_installSaveAsked.empty());
            continue;
        }
        EXPECT_EQ(wanted, 1);
        ASSERT_EQ(dialogs.m_installSaveAsked.size(), 1U);
        EXPECT_EQ(dialogs.m_installSaveAsked[0].message,
                  "A new Velquist (" + c.offered + ") is available\n\nDo you want to download it now?");
        EXPECT_EQ(dialogs.m_installSaveAsked[0].firstButton, "Yes");
        EXPECT_EQ(dialogs.m_installSaveAsked[0].secondButton, "No");
        EXPECT_EQ(engine.RemoteVersionText(), c.offered);
    }

    // "No" downloads nothing.
    test::WriteFile(www / "ftp/velquist.ver", "1007\n");
    CCheckRig rig(client);
    rig.fakes.dialogs.m_installSaveAnswers = {0};
    rig.engine.SetUrlDescriptors("1006");
    EXPECT_EQ(rig.engine.CheckForUpdate(), 0);
    EXPECT_NE(nginx.AccessLog().find("GET \"/ftp/velquist.ver\""), std::string::npos) << nginx.AccessLog();
}

// A server that stalls or trickles the version file ends the check at its deadline, in all and not per read;
// closing the window ends it at once.
TEST(UpdateCheckServerTest, ASlowServerEndsTheCheckInTime)
{
    CCurlHttpClient::Settings direct;
    direct.proxy = "";
    CCurlHttpClient client(direct);
    const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    for (const auto mode : {test::CScriptedHttpServer::Stall, test::CScriptedHttpServer::Trickle}) {
        SCOPED_TRACE(mode == test::CScriptedHttpServer::Stall ? "stall" : "trickle");
        test::CScriptedHttpServer server(headers + "10", mode);
        test::CScopedEnv host("VELQUIST_UPDATE_HOST", server.HostPort());
        CCheckRig rig(client, 1500ms);
        rig.engine.SetUrlDescriptors("1006");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(rig.engine.CheckForUpdate(), 0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 1400ms);
        EXPECT_LT(took, 10s); // well below the client's own stall time-out of 60 s
        EXPECT_TRUE(rig.fakes.dialogs.m_installSaveAsked.empty());
        EXPECT_TRUE(rig.fakes.boxes.Records().empty());
    }

    // The window goes while the server trickles: the worker ends at once.
    test::CScriptedHttpServer server(headers + "10", test::CScriptedHttpServer::Trickle);
    test::CScopedEnv host("VELQUIST_UPDATE_HOST", server.HostPort());
    CCheckRig rig(client);
    rig.engine.SetUrlDescriptors("1006");
    bool told = false;
    rig.engine.BeginCheckForUpdate([&told](bool) { told = true; });
    ASSERT_TRUE(test::WaitFor([&] { return !server.Requests().empty(); }, 10s));
    const auto start = std::chrono::steady_clock::now();
    rig.engine.Cancel();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(rig.engine.Busy());
    rig.fakes.gui.Pump();
    EXPECT_FALSE(told);
}

} // namespace
} // namespace velquist
