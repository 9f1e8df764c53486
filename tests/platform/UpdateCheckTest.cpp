/*
 * Runs the update check against a real nginx that serves a version file from a temporary folder.
 * For each case the file is written or left out, the engine gets its own version, and
 * CheckForUpdate reads the file through the curl client and asks the fake dialogs if the server
 * has a newer version. The scripted answer becomes the return value, and the dialogs record what
 * was asked. A last run answers no.
 */
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "platform/linux/CCurlHttpClient.h"
#include "support/HttpServers.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "update/CInternetUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velquist {
namespace {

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
    SetHttpClient(&client);
    test::CScopedEnv host("VELQUIST_UPDATE_HOST", nginx.HostPort());

    struct Case {
        const char* name;
        std::optional<std::string> file; // nullopt: no version file on the server
        std::string ownVersion;
        std::string offered; // the version shown in the question; empty: no question
    };
    // The numbers are compared as whole integers and shown with a dot before the last three
    // digits: 1007 beats 1006 and reads V1.007, 12345 reads V12.345, but 1007 loses to 10106.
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
        // The file of the previous case has to go first, or the case with no file would read it
        // and get no 404.
        std::filesystem::remove(www / "ftp/velquist.ver");
        if (c.file) {
            test::WriteFile(www / "ftp/velquist.ver", *c.file);
        }
        CFakeUpdateDialogs dialogs;
        CFakeCredentialProtector protector;
        CScopedUpdateServices services(dialogs, protector);
        CFakeMessageBox boxes;
        CScopedMessageBoxes scopedBoxes(boxes);
        // Answer 1 stands for the first button, Yes; where no question is expected it stays
        // unused.
        dialogs.m_installSaveAnswers = {1};
        CInternetUpdate engine;
        engine.SetUrlDescriptors(c.ownVersion);

        const int wanted = engine.CheckForUpdate();
        // Even an error page or a missing file must not raise a message box.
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
        EXPECT_EQ(engine.m_remoteVersionText, c.offered);
    }

    // "No" downloads nothing.
    test::WriteFile(www / "ftp/velquist.ver", "1007\n");
    CFakeUpdateDialogs dialogs;
    CFakeCredentialProtector protector;
    CScopedUpdateServices services(dialogs, protector);
    dialogs.m_installSaveAnswers = {0};
    CInternetUpdate engine;
    engine.SetUrlDescriptors("1006");
    EXPECT_EQ(engine.CheckForUpdate(), 0);
    EXPECT_NE(nginx.AccessLog().find("GET \"/ftp/velquist.ver\""), std::string::npos) << nginx.AccessLog();
    SetHttpClient(nullptr);
}

} // namespace
} // namespace velquist
