/*
 * Runs the retrieval half of the update engine from start to finish against fakes, with no real
 * network, user or process involved. A test first sets the canned dialog answers; Retrieve then
 * scripts three responses, and Run opens the dialog and waits for the worker thread. What happened
 * is read back from the recorders in the fakes, from files in a temporary folder and from
 * m_result. Everything scripted has to be in place before OnInitDialog, because the work starts
 * there. The last two tests need no worker: they look at the descriptors and at the check that
 * comes before a retrieval.
 */
#include "VelquistConfig.h"
#include "platform/fake/CFakeFileInstaller.h"
#include "platform/fake/CFakeHttpClient.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeNetworkState.h"
#include "platform/fake/CFakeProgramLauncher.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "settings/CUtilityClass.h"
#include "settings/Registry.h"
#include "support/MinisignTestKey.h"
#include "support/ScopedEnv.h"
#include "support/TempFiles.h"
#include "update/CInternetUpdate.h"
#include "update/SelfInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using Response = CFakeHttpClient::Response;
using test::ReadFile;
using test::TestKey;

// Leaves every field but status and body at its default, so a test that wants a dropped connection
// changes failAfter on the returned value.
Response Body(const std::string& body, int status = 200)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

// The engine as the main window leaves it after the check, with fakes for the network, the user and the
// platform; the worker runs on a thread of its own, as in the program.
class UpdateEngineTest : public ::testing::Test {
protected:
    // Sets up a retrieval that would succeed, so that each test has to change just the one
    // condition it is about. The folders are created first because the tests expect files to be
    // written into m_temp.
    UpdateEngineTest()
    {
        std::filesystem::create_directories(m_temp);
        std::filesystem::create_directories(m_programFolder);
        m_engine.SetUrlDescriptors("1006");
        m_engine.m_remoteVersion = 1007;
        m_engine.SetProgressView(m_view);
        // The private folder is handed over as an absolute path with a closing slash; the first
        // test below shows the engine turning down the same folder without it. The key is the
        // fixture's own, so signatures made with m_key verify.
        m_engine.SetRetrievalServices(
            {&m_files, &m_launcher, m_temp + "/", m_programFolder + "/" + kProgramFileName, m_key.PublicLine()});
    }

    // Scripts the size probe, the signature and the download, opens the dialog and waits for the worker.
    bool Retrieve(const Response& signature, const Response& download, int announced = -1)
    {
        // The probe takes over the body and the status of the download but not its failAfter. A
        // download answering 404 would therefore get a probe answering 404 as well, which is why
        // tests that need the two to differ script their responses by hand.
        Response probe = Body(download.body, download.status);
        if (announced >= 0) {
            probe.contentLength = announced;
        }
        // The order must match the order of the engine's requests: size probe, signature, build.
        // Swapped lines would hand the signature text to the wrong request.
        m_http.Script(probe);
        m_http.Script(signature);
        m_http.Script(download);
        return Run();
    }
    bool Run()
    {
        // A false return means that an opening step failed; there is then no worker to wait for,
        // and the caller gets false to assert on.
        if (!m_engine.OnInitDialog()) {
            return false;
        }
        // The limit turns a worker that hangs into a test failure instead of a run that never
        // ends. It is EXPECT and not ASSERT because the fatal form returns without a value and
        // does not compile in a function returning bool.
        EXPECT_TRUE(m_engine.WaitForWorker(20s));
        return true;
    }

    Response GoodSignature() const { return Body(m_key.Sign(kBuild, "version=1.0.0.7")); }
    std::string Download() const { return m_temp + "/" + kDownloadFileName; }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
    // Gives the texts in the order the boxes were shown, so one comparison checks the count, the
    // order and the wording together.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& record : m_boxes.Records()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    static constexpr const char* kBuild = "the newer build, version 1007";

    // The order of these members matters, since C++ initialises them as declared: the two paths
    // are built from m_dir, and each scoped object takes a fake declared above it.
    test::CTempDir m_dir;
    const std::string m_temp = m_dir / "private";
    const std::string m_programFolder = m_dir / "opt/velquist";
    TestKey m_key;
    CFakeRegistryStore m_store;
    CScopedRegistryStore m_scopedStore {m_store};
    CFakeMessageBox m_boxes;
    CScopedMessageBoxes m_scopedBoxes {m_boxes};
    CFakeUpdateDialogs m_dialogs;
    CFakeCredentialProtector m_protector;
    CScopedUpdateServices m_services {m_dialogs, m_protector};
    CFakeHttpClient m_http;
    CScopedHttpClient m_scopedHttp {m_http};
    CFakeFileInstaller m_files;
    CFakeProgramLauncher m_launcher;
    std::shared_ptr<CFakeProgressView> m_view = std::make_shared<CFakeProgressView>();
    // Declared last so that it is destroyed first, while the fakes it holds pointers to still
    // exist.
    CInternetUpdate m_engine;
};

// Without a private folder the download would go wherever relative names lead: nothing is fetched at all.
TEST_F(UpdateEngineTest, WithoutAPrivateFolderNothingIsFetched)
{
    // Three ways to have no usable folder: none at all, a relative one, and the existing private
    // folder without its closing slash.
    for (const std::string& folder : {std::string(), std::string("relative/"), m_temp}) {
        SCOPED_TRACE(folder);
        m_engine.SetRetrievalServices(
            {&m_files, &m_launcher, folder, m_programFolder + "/Velquist", m_key.PublicLine()});
        EXPECT_FALSE(m_engine.OnInitDialog());
    }
    // Looked at after the loop, so it covers all three rounds; the three boxes are one for each
    // refused folder.
    EXPECT_TRUE(m_http.Sends().empty());
    ASSERT_EQ(m_boxes.Records().size(), 3U);
    EXPECT_EQ(m_boxes.Records()[0].text,
              "Velquist cannot download the update, because it has no private temporary folder to keep it in: the "
              "folder is missing, belongs to another user or can be opened by others.\n\nNothing was downloaded.");
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

TEST_F(UpdateEngineTest, InstallRecordsTheFolderStartsTheDownloadAndClosesTheProgram)
{
    // In these answers 1 is the first button, Install, 0 is the second, Save As, and -1 is a
    // dialog left without a choice.
    m_dialogs.m_installSaveAnswers = {1};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_dialogs.m_installSaveAsked.size(), 1U);
    const InstallSaveTexts& asked = m_dialogs.m_installSaveAsked[0];
    EXPECT_EQ(asked.firstButton, "Install");
    EXPECT_EQ(asked.secondButton, "Save As");
    EXPECT_EQ(asked.message,
              "Velquist update retrieved\n\nClick 'Save As' to save a copy.\nClick 'Install' to "
              "install the update,\nVelquist will be closed.");
    EXPECT_EQ(m_view->m_shown, 1);
    EXPECT_EQ(m_view->m_hideDisabled, 1);

    // The stored value is the program's path with the file name cut off and the slash kept. The
    // started build runs in updater mode and needs this value to know where to install.
    EXPECT_EQ(m_store.Text(kSettingsKey, kRunLocation), m_programFolder + "/");
    // Build and signature both stay on disk after an install, because the file that was started is
    // the download itself.
    EXPECT_EQ(ReadFile(Download()), kBuild);
    EXPECT_EQ(ReadFile(Download() + ".minisig"), m_key.Sign(kBuild, "version=1.0.0.7"));
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    EXPECT_EQ(m_launcher.m_starts[0].program, Download());
    EXPECT_EQ(m_dialogs.m_closeAsked, 1);
    // Result 1 stands for an install under way: the build was started and the program asked once
    // to close.
    EXPECT_EQ(m_engine.m_result.load(), 1);
    EXPECT_EQ(m_view->m_closed, 1);
    EXPECT_TRUE(m_engine.WorkerClosedDialog());
    EXPECT_TRUE(m_boxes.Records().empty());

    // The requests: the size probe, the signature beside the build, and the build itself.
    const auto sends = m_http.Sends();
    // Exactly three requests, and their paths are pinned to the character. The download folder
    // "/ftp/bin" already begins with a slash; the signature and the build are asked for with one
    // more in front, the probe without.
    ASSERT_EQ(sends.size(), 3U);
    EXPECT_EQ(sends[0].options.objectName, "/ftp/bin/" + std::string(kProgramFileName));
    EXPECT_EQ(sends[1].options.objectName, "//ftp/bin/" + std::string(kProgramFileName) + ".minisig");
    EXPECT_EQ(sends[2].options.objectName, "//ftp/bin/" + std::string(kProgramFileName));
}

TEST_F(UpdateEngineTest, SaveAsCopiesTheDownloadWhereTheUserChooses)
{
    const std::string chosen = m_dir / ("saved/" + std::string(kProgramFileName));
    std::filesystem::create_directories(m_dir / "saved");
    // Puts other content at the target beforehand, so the later comparison with kBuild proves a
    // replacement and not merely a new file.
    test::WriteFile(chosen, "an older file there is replaced");
    m_dialogs.m_installSaveAnswers = {0};
    m_dialogs.m_saveAnswers = {{true, chosen}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_dialogs.m_saveAsked.size(), 1U);
    EXPECT_EQ(m_dialogs.m_saveAsked[0].second, m_temp + "/" + kProgramFileName); // the suggested path
    EXPECT_EQ(ReadFile(chosen), kBuild);
    // Result 0 stands for a saved copy. Unlike an install, it starts nothing and records no run
    // location.
    EXPECT_EQ(m_engine.m_result.load(), 0);
    EXPECT_EQ(m_view->m_statusTexts.back(), "Saving file.....");
    EXPECT_TRUE(m_launcher.m_starts.empty());
    EXPECT_FALSE(m_store.Has(kSettingsKey, kRunLocation));
    EXPECT_EQ(m_view->m_closed, 1);
}

TEST_F(UpdateEngineTest, FailedSaveAsksAgainWithTheLastChoice)
{
    // The folder in this path is never created, so the first copy must fail; the second answer
    // points into the existing temporary folder.
    const std::string unwritable = m_dir / ("no such folder/" + std::string(kProgramFileName));
    const std::string good = m_dir / kProgramFileName;
    m_dialogs.m_installSaveAnswers = {0};
    m_dialogs.m_saveAnswers = {{true, unwritable}, {true, good}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].caption, "Error");
    // rfind with position 0 can match only at the start, so this is a prefix test. Together with
    // the check of the ending it leaves the system's own error text in the middle free to vary.
    EXPECT_EQ(m_boxes.Records()[0].text.rfind("Error saving the file.  The error returned was:\n\n", 0), 0U);
    EXPECT_TRUE(m_boxes.Records()[0].text.ends_with("\n\nPlease choose another location to save the file."));
    ASSERT_EQ(m_dialogs.m_saveAsked.size(), 2U);
    // The second dialog must open with the path that failed, not with the original suggestion, so
    // that the user can correct it.
    EXPECT_EQ(m_dialogs.m_saveAsked[1].second, unwritable);
    EXPECT_EQ(ReadFile(good), kBuild);
    EXPECT_EQ(m_engine.m_result.load(), 0);
}

TEST_F(UpdateEngineTest, NoSavePathChosenLeavesResultTwo)
{
    m_dialogs.m_installSaveAnswers = {-1}; // Escape, or no dialog at all: Save As
    // The save dialog is left without a path. That gives result 2, apart from 0 for a saved copy,
    // 1 for an install and -1 for a failure, and the progress view is still closed.
    m_dialogs.m_saveAnswers = {{false, {}}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));
    EXPECT_EQ(m_engine.m_result.load(), 2);
    EXPECT_EQ(m_view->m_closed, 1);
}

TEST_F(UpdateEngineTest, DownloadsThatFallShortOrAreMissingAreReported)
{
    struct Case {
        const char* name;
        Response download;
        std::string text;
    };
    // The build is 29 bytes long and this response breaks off after 10, while the probe scripted
    // below carries the whole body. The engine must notice the difference.
    Response truncated = Body(kBuild);
    truncated.failAfter = 10;
    const std::string support = config::kSupportEmail;
    const Case cases[] = {
        {"the connection drops", truncated,
         "Error reading update,  " + std::string(kProgramFileName) + " filesize not as expected. Please inform "
             + support},
        {"the build is not on the server", Body("<html>Not Found</html>", 404),
         "Error reading update,  " + std::string(kProgramFileName) + " file not found.  Please inform " + support},
    };
    // Each case gets an engine and a box recorder of its own, so results and counts start afresh.
    // The inner scope takes the boxes over from the fixture's recorder until the round ends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBox boxes;
        CScopedMessageBoxes scope(boxes);
        CInternetUpdate engine;
        engine.SetUrlDescriptors("1006");
        engine.m_remoteVersion = 1007;
        auto view = std::make_shared<CFakeProgressView>();
        engine.SetProgressView(view);
        engine.SetRetrievalServices(
            {&m_files, &m_launcher, m_temp + "/", m_programFolder + "/" + kProgramFileName, m_key.PublicLine()});
        // The probe succeeds in both cases, so the failure shows up only at the download itself.
        // Retrieve cannot be used here, as it would give the probe the 404 too.
        m_http.Script(Body(kBuild));
        m_http.Script(GoodSignature());
        m_http.Script(c.download);
        ASSERT_TRUE(engine.OnInitDialog());
        ASSERT_TRUE(engine.WaitForWorker(20s));

        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text, c.text);
        EXPECT_EQ(boxes.Records()[0].icon, MbIcon::Error);
        EXPECT_EQ(engine.m_result.load(), -1);
        EXPECT_EQ(view->m_closed, 1);
        EXPECT_FALSE(Exists(Download()));
        // The signature was genuine in both cases, yet neither reached the question of installing
        // or saving.
        EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    }
}

TEST_F(UpdateEngineTest, NothingIsOfferedThatFailsTheSignatureCheck)
{
    const TestKey other;
    struct Case {
        const char* name;
        Response signature;
        std::string reason;
    };
    const Case cases[] = {
        {"tampered build", Body(m_key.Sign("the genuine build", "version=1.0.0.7")),
         "The update does not match its signature: the file is damaged or has been altered."},
        {"signed by another key", Body(other.Sign(kBuild, "version=1.0.0.7")),
         "The update is signed by a key that this program does not trust."},
        {"an older signed build replayed", Body(m_key.Sign(kBuild, "version=1.0.0.5")),
         "The update is signed as version 1.0.0.5, but V1.007 was announced."},
        {"no signature on the server", Body("Not Found", 404), "The update or its signature could not be read."},
        {"a signature too large to be one", Body(std::string(4000, 'x')),
         "The update or its signature could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBox boxes;
        CScopedMessageBoxes scope(boxes);
        // No progress view is set here, so these cases also show that the worker runs to its end
        // without one.
        CInternetUpdate engine;
        engine.SetUrlDescriptors("1006");
        engine.m_remoteVersion = 1007;
        engine.SetRetrievalServices(
            {&m_files, &m_launcher, m_temp + "/", m_programFolder + "/" + kProgramFileName, m_key.PublicLine()});
        m_http.Script(Body(kBuild));
        m_http.Script(c.signature);
        // The build is the same in every case, so a refusal can come only from the signature
        // scripted before it.
        m_http.Script(Body(kBuild));
        ASSERT_TRUE(engine.OnInitDialog());
        ASSERT_TRUE(engine.WaitForWorker(20s));

        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text,
                  "The downloaded Velquist update was not accepted, because its signature "
                  "check failed.\n\n"
                      + c.reason
                      + "\n\nNothing was installed or saved, and the downloaded file "
                        "has been removed.");
        EXPECT_EQ(boxes.Records()[0].caption, "Error");
        EXPECT_EQ(engine.m_result.load(), -1);
        // The text above promises that the file has been removed, and this holds it to that. The
        // checks after it show that no way to install or save the build was offered.
        EXPECT_FALSE(Exists(Download()));
        EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
        EXPECT_TRUE(m_dialogs.m_saveAsked.empty());
        EXPECT_TRUE(m_launcher.m_starts.empty());
    }
}

TEST_F(UpdateEngineTest, AFolderTheUserCannotChangeGetsSaveAsOnly)
{
    // With no right to replace the program, the choice between Install and Save As is skipped: a
    // box gives the reason and names the folder, and the save dialog follows directly.
    m_files.m_canReplace = false;
    m_dialogs.m_saveAnswers = {{true, m_dir / kProgramFileName}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_NE(m_boxes.Records()[0].text.find("cannot install the update, because you cannot change the files in "
                                             + m_programFolder + "/"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_dir / kProgramFileName), kBuild);
    EXPECT_EQ(m_engine.m_result.load(), 0);
}

TEST_F(UpdateEngineTest, ACancelIsNoMissingFile)
{
    Response download = Body(std::string(64 * 1024, 'b'));
    // The body is 65536 bytes and the cancel comes once more than 4096 have been delivered, so it
    // lands in the middle of a transfer. Capturing this is sound because the hook belongs to a
    // member of the same fixture.
    m_http.m_onRead = [this](long long delivered) {
        if (delivered > 4096) {
            m_engine.RequestCancel();
        }
    };
    ASSERT_TRUE(Retrieve(GoodSignature(), download));
    // The signature was made for kBuild and not for this body, so a signature check would have
    // raised a box. No box means that the cancel ended the work before that, and that the short
    // file was not reported as an error.
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_EQ(m_engine.m_result.load(), 0);
    // Result 0 is also what a saved copy gives; this flag is what tells a cancel from a finished
    // job.
    EXPECT_FALSE(m_engine.WorkerClosedDialog());
    EXPECT_FALSE(Exists(Download()));
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
}

TEST_F(UpdateEngineTest, ADownloadThatCannotStartIsNoInstall)
{
    m_launcher.m_succeeds = false;
    m_dialogs.m_installSaveAnswers = {1};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));
    EXPECT_EQ(Texts(),
              std::vector<std::string> {"The downloaded update could not be started, so nothing was "
                                        "installed."});
    EXPECT_EQ(m_engine.m_result.load(), -1);
    // The program must stay open when the build did not start, or the user would be left with
    // neither the old nor the new one running.
    EXPECT_EQ(m_dialogs.m_closeAsked, 0);
}

TEST_F(UpdateEngineTest, OpeningStepsThatFailStartNothing)
{
    // An empty descriptor.
    m_engine.m_downloadDir.clear();
    // The fixture had filled all descriptors; clearing a single one is enough to stop the engine
    // before its first request.
    EXPECT_FALSE(Run());
    EXPECT_EQ(Texts(), std::vector<std::string> {"URL descriptors are not valid, Update cannot continue."});
    EXPECT_TRUE(m_http.Sends().empty());

    // A size probe that gets no response: the reason, captioned "Error".
    CFakeMessageBox boxes;
    CScopedMessageBoxes scope(boxes);
    // Fills the cleared folder again, so that this second run gets past the descriptor check and
    // fails at the probe instead.
    m_engine.SetUrlDescriptors("1006");
    m_http.FailOpen(true);
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes.Records().size(), 1U);
    EXPECT_EQ(boxes.Records()[0].text, "open failed");
    EXPECT_EQ(boxes.Records()[0].caption, "Error");
    EXPECT_EQ(boxes.Records()[0].icon, MbIcon::Information);
    EXPECT_EQ(m_engine.m_result.load(), 0);
    // Called without an argument, the thread function returns 1 at once instead of working on an
    // engine.
    EXPECT_EQ(UpdateThreadProc(nullptr), 1);
}

TEST(UpdateCheckTest, DescriptorsNameTheServerAndTheProgram)
{
    CInternetUpdate engine;
    {
        // The variable is set only around the call. The checks stand outside the scope, so they
        // show that the engine keeps the host it read at that moment.
        test::CScopedEnv host("VELQUIST_UPDATE_HOST", "127.0.0.1:8080");
        engine.SetUrlDescriptors("1006");
    }
    EXPECT_EQ(engine.m_versionHost, "127.0.0.1:8080");
    EXPECT_EQ(engine.m_downloadHost, "127.0.0.1:8080");
    EXPECT_EQ(engine.m_versionDir, "ftp");
    EXPECT_EQ(engine.m_versionFile, "velquist.ver");
    EXPECT_EQ(engine.m_downloadDir, "/ftp/bin");
    EXPECT_EQ(engine.m_updateFile, kProgramFileName);
    EXPECT_EQ(engine.m_productName, "Velquist");
    EXPECT_EQ(engine.m_programVersion, 1006);
    EXPECT_EQ(UtilityObject().m_strRegistryName, "Velquist");

    test::CScopedEnv empty("VELQUIST_UPDATE_HOST", "");
    engine.SetUrlDescriptors("10106");
    EXPECT_EQ(engine.m_versionHost, config::kUpdateHost);
    // A five-digit version is taken over whole, as the number 10106.
    EXPECT_EQ(engine.m_programVersion, 10106);
}

TEST(UpdateCheckTest, NothingIsRequestedWithoutAVersionOrAConnection)
{
    CFakeMessageBox boxes;
    CScopedMessageBoxes scopedBoxes(boxes);
    CFakeHttpClient http;
    CScopedHttpClient scopedHttp(http);
    CFakeNetworkState network;
    CInternetUpdate engine;
    engine.SetNetworkState(&network);

    // Version zero is refused with a box before anything is sent, and the check returns 0.
    engine.SetUrlDescriptors("0");
    EXPECT_EQ(engine.CheckForUpdate(), 0);
    ASSERT_EQ(boxes.Records().size(), 1U);
    EXPECT_EQ(boxes.Records()[0].text, "Error,  Version is zero");
    EXPECT_EQ(boxes.Records()[0].icon, MbIcon::Exclamation);

    network.m_connected = false;
    engine.SetUrlDescriptors("1006");
    EXPECT_EQ(engine.CheckForUpdate(), 0);
    // Still the one box from the version check above: a missing connection ends the check
    // silently, also with 0.
    EXPECT_EQ(boxes.Records().size(), 1U);
    EXPECT_TRUE(http.Sends().empty());
}

} // namespace
} // namespace velquist
