/*
 * Drives the update engine through its check, download, signature check and install or save, with
 * scripted HTTP replies and scripted user answers instead of a server and a user. The fixture
 * builds an engine that has already passed the version check; a test then queues three replies,
 * opens the progress dialog and pumps the GUI queue until the worker ends. What the engine did is
 * read from the records the fakes keep: message boxes, questions, requests sent, programs started,
 * and from the files in a temporary folder. Replies are queued in the order the engine asks for
 * them, so a changed request order breaks the scripts. The last tests build engines of their own
 * for deadlines, version comparison and URL descriptors.
 */
#include "VelquistConfig.h"
#include "platform/fake/CFakeUpdateServices.h"
#include "settings/CUtilityClass.h"
#include "settings/Registry.h"
#include "support/MinisignTestKey.h"
#include "support/ScopedEnv.h"
#include "support/TempFiles.h"
#include "support/TestSupport.h"
#include "update/CInternetUpdate.h"
#include "update/SelfInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using Response = CFakeHttpClient::Response;
using test::ReadFile;
using test::TestKey;

// Builds a complete reply. Tests that need a broken one change failAfter, stall or stallHeaders on
// the result before scripting it.
Response Body(const std::string& body, int status = 200)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

// The engine as the main window drives it, with fakes for the network, the user and the platform: the test's
// thread is the GUI thread, and the engine's worker runs on a thread of its own, as in the program.
class UpdateEngineTest : public ::testing::Test {
protected:
    // Both folders have to exist before a retrieval: the private one receives the download, the
    // other is the folder of the installed program. The check run here already counts as one sent
    // request in every test of the fixture.
    UpdateEngineTest()
    {
        std::filesystem::create_directories(m_temp);
        std::filesystem::create_directories(m_programFolder);
        m_engine = Checked(m_fakes.boxes);
    }

    // An engine after the check: the version file announced 1007 and the user answered Yes.
    std::unique_ptr<CInternetUpdate> Checked(IMessageBox& boxes, std::optional<std::string> tempFolder = {})
    {
        // The temporary folder is passed with its closing slash. An empty string given by a caller
        // is still a value, so value_or keeps it and only an omitted argument gets the default
        // folder.
        auto engine = std::make_unique<CInternetUpdate>(
            m_fakes.Ports(), m_fakes.utility, UpdateViews {m_fakes.gui, boxes, m_fakes.dialogs},
            RetrievalSettings {tempFolder.value_or(m_temp + "/"), m_programFolder + "/" + kProgramFileName,
                               m_key.PublicLine()});
        engine->SetUrlDescriptors("1006");
        // Reply and answer must be in place before the check begins. The answer goes to the front
        // so that the check takes it ahead of anything already queued; 1 stands for the first
        // button.
        m_fakes.http.Script(Body("1007\n"));
        m_fakes.dialogs.m_installSaveAnswers.push_front(1);
        std::optional<bool> wanted;
        // The callback writes to a local by reference, so this function has to pump until it has
        // run and may not return earlier.
        engine->BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
        EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return wanted.has_value(); }));
        EXPECT_EQ(wanted, true);
        // The check's own question is dropped from the record, so tests count only the questions
        // asked during the retrieval.
        m_fakes.dialogs.m_installSaveAsked.clear();
        return engine;
    }

    // Scripts the size probe, the signature and the download, opens the dialog and waits for the worker.
    bool Retrieve(const Response& signature, const Response& download, int announced = -1)
    {
        // Returns false when the dialog did not start any work; the scripted replies then stay
        // queued.
        Script(signature, download, announced);
        return Run(*m_engine, m_view);
    }
    // The probe copies only body and status from the download, not its failure settings. A
    // download that breaks off midway therefore still gets a sound probe, while a 404 applies to
    // both. A negative announced leaves the probe's content length at its default; zero or more
    // overrides it.
    void Script(const Response& signature, const Response& download, int announced = -1)
    {
        Response probe = Body(download.body, download.status);
        if (announced >= 0) {
            probe.contentLength = announced;
        }
        m_fakes.http.Script(probe);
        m_fakes.http.Script(signature);
        m_fakes.http.Script(download);
    }
    // Opens the progress dialog and serves the worker until it has ended.
    bool Run(CInternetUpdate& engine, CFakeRetrievalProgress& view)
    {
        // False means no worker was started, so there is nothing to wait for and no view to
        // detach.
        if (!engine.OnInitDialog(view)) {
            return false;
        }
        // The worker's questions are posted to this thread, so waiting without pumping would leave
        // them unanswered and the worker would not finish.
        EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return !engine.Busy(); }));
        // Detached only after the worker has ended. In the looped tests the view is declared after
        // the engine and is destroyed before it.
        engine.DetachProgressView();
        return true;
    }

    Response GoodSignature() const { return Body(m_key.Sign(kBuild, test::Trusted("1.0.0.7"))); }
    std::string Download() const { return m_temp + "/" + kDownloadFileName; }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
    // Reads the fixture's own message boxes, not a local CFakeMessageBox handed to Checked.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& record : m_boxes.Records()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    // The content is free to choose, because the launcher is a fake and never runs it. The
    // signature, the saved copy and the download are all compared against these same bytes.
    static constexpr const char* kBuild = "the newer build, version 1007";

    // Declaration order matters from here on: the two paths are built from m_dir, the references
    // below need m_fakes, and m_engine comes last so that it is destroyed first, while the fakes
    // and the view it works with still exist.
    test::CTempDir m_dir;
    const std::string m_temp = m_dir / "private";
    const std::string m_programFolder = m_dir / "opt/velquist";
    TestKey m_key;
    CFakeUpdateServices m_fakes;
    CFakeRegistryStore& m_store = m_fakes.store;
    CFakeMessageBox& m_boxes = m_fakes.boxes;
    CFakeUpdateDialogs& m_dialogs = m_fakes.dialogs;
    CFakeHttpClient& m_http = m_fakes.http;
    CFakeFileInstaller& m_files = m_fakes.installer;
    CFakeProgramLauncher& m_launcher = m_fakes.launcher;
    CFakeRetrievalProgress m_view;
    std::unique_ptr<CInternetUpdate> m_engine;
};

// Without a private folder the download would go wherever relative names lead: nothing is fetched at all.
TEST_F(UpdateEngineTest, WithoutAPrivateFolderNothingIsFetched)
{
    // One request has been sent by now, the fixture's own check. Each of the three engines below
    // adds its version request, which makes four at the end.
    const std::size_t sendsBefore = m_http.Sends().size();
    // No folder, a relative folder, and an existing absolute folder that lacks the closing slash:
    // all three are refused in the same way.
    for (const std::string& folder : {std::string(), std::string("relative/"), m_temp}) {
        SCOPED_TRACE(folder);
        const std::unique_ptr<CInternetUpdate> engine = Checked(m_boxes, folder);
        const std::size_t sendsChecked = m_http.Sends().size();
        EXPECT_FALSE(engine->OnInitDialog(m_view));
        EXPECT_FALSE(engine->Busy());
        EXPECT_EQ(m_http.Sends().size(), sendsChecked); // the version request only, nothing after it
    }
    EXPECT_GT(m_http.Sends().size(), sendsBefore);
    // One box for each folder, as all three engines share the fixture's boxes.
    ASSERT_EQ(m_boxes.Records().size(), 3U);
    EXPECT_EQ(m_boxes.Records()[0].text,
              "Velquist cannot download the update, because it has no private temporary folder to keep it in: the "
              "folder is missing, belongs to another user or can be opened by others.\n\nNothing was downloaded.");
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

// The full successful path, answered with the first button, Install. It also fixes the texts of
// the question and the order of the requests.
TEST_F(UpdateEngineTest, InstallRecordsTheFolderStartsTheDownloadAndClosesTheProgram)
{
    m_dialogs.m_installSaveAnswers = {1};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_dialogs.m_installSaveAsked.size(), 1U);
    const InstallSaveTexts& asked = m_dialogs.m_installSaveAsked[0];
    EXPECT_EQ(asked.firstButton, "Install");
    EXPECT_EQ(asked.secondButton, "Save As");
    EXPECT_EQ(asked.message,
              "Velquist update retrieved\n\nClick 'Save As' to save a copy.\nClick 'Install' to "
              "install the update,\nVelquist will be closed.");
    EXPECT_EQ(m_view.m_shown, 1);
    EXPECT_EQ(m_view.m_hideDisabled, 1);

    // The recorded value is the program's path without its file name, closing slash kept:
    // ".../opt/velquist/".
    EXPECT_EQ(m_store.Text(kSettingsKey, kRunLocation), m_programFolder + "/");
    // Unlike after a failed retrieval, the download stays in the private folder with its signature
    // beside it. Comparing with a second Sign call works because the same bytes and comment give
    // the same signature text.
    EXPECT_EQ(ReadFile(Download()), kBuild);
    EXPECT_EQ(ReadFile(Download() + ".minisig"), m_key.Sign(kBuild, test::Trusted("1.0.0.7")));
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    EXPECT_EQ(m_launcher.m_starts[0].program, Download());
    EXPECT_EQ(m_dialogs.m_closeAsked, 1);
    EXPECT_EQ(m_dialogs.m_closeTitle, config::kAppTitle); // the main window's caption
    EXPECT_EQ(ResultCode(m_engine->Result()), 1);
    EXPECT_EQ(m_view.m_closed, 1);
    EXPECT_TRUE(m_boxes.Records().empty());

    // The requests: the version file, the size probe, the signature beside the build, and the build itself.
    const auto sends = m_http.Sends();
    // The first of the four comes from the fixture's check, the other three from the retrieval.
    // The paths differ in detail: the probe has one leading slash, the signature and the build
    // have two. The request rules accept both forms.
    ASSERT_EQ(sends.size(), 4U);
    EXPECT_EQ(sends[0].options.objectName, "/ftp/velquist.ver");
    EXPECT_EQ(sends[1].options.objectName, "/ftp/bin/" + std::string(kProgramFileName));
    EXPECT_EQ(sends[2].options.objectName, "//ftp/bin/" + std::string(kProgramFileName) + ".minisig");
    EXPECT_EQ(sends[3].options.objectName, "//ftp/bin/" + std::string(kProgramFileName));
}

// Answer 0 is the second button, Save As. The chosen file exists beforehand, so the test also
// shows that saving replaces old content instead of failing or appending.
TEST_F(UpdateEngineTest, SaveAsCopiesTheDownloadWhereTheUserChooses)
{
    const std::string chosen = m_dir / ("saved/" + std::string(kProgramFileName));
    std::filesystem::create_directories(m_dir / "saved");
    test::WriteFile(chosen, "an older file there is replaced");
    m_dialogs.m_installSaveAnswers = {0};
    m_dialogs.m_saveAnswers = {{true, chosen}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_dialogs.m_saveAsked.size(), 1U);
    // The suggestion uses the program's file name, not the name under which the download is kept.
    EXPECT_EQ(m_dialogs.m_saveAsked[0].second, m_temp + "/" + kProgramFileName); // the suggested path
    EXPECT_EQ(ReadFile(chosen), kBuild);
    EXPECT_EQ(ResultCode(m_engine->Result()), 0);
    EXPECT_EQ(m_view.m_statusTexts.back(), "Saving file.....");
    EXPECT_TRUE(m_launcher.m_starts.empty());
    // The run location is written for an install only; a saved copy leaves the settings as they
    // were.
    EXPECT_FALSE(m_store.Has(kSettingsKey, kRunLocation));
    EXPECT_EQ(m_view.m_closed, 1);
}

// The first path lies in a folder that does not exist, so writing fails there. The save dialog
// then opens a second time with the failed path as its suggestion, and the second answer succeeds
// with result 0.
TEST_F(UpdateEngineTest, FailedSaveAsksAgainWithTheLastChoice)
{
    const std::string unwritable = m_dir / ("no such folder/" + std::string(kProgramFileName));
    const std::string good = m_dir / kProgramFileName;
    m_dialogs.m_installSaveAnswers = {0};
    m_dialogs.m_saveAnswers = {{true, unwritable}, {true, good}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].caption, "Error");
    // Only the beginning and the end of the message are compared, because the system's error text
    // between them differs between platforms. A result of 0 from rfind with position 0 means
    // "starts with".
    EXPECT_EQ(m_boxes.Records()[0].text.rfind("Error saving the file.  The error returned was:\n\n", 0), 0U);
    EXPECT_TRUE(m_boxes.Records()[0].text.ends_with("\n\nPlease choose another location to save the file."));
    ASSERT_EQ(m_dialogs.m_saveAsked.size(), 2U);
    EXPECT_EQ(m_dialogs.m_saveAsked[1].second, unwritable);
    EXPECT_EQ(ReadFile(good), kBuild);
    EXPECT_EQ(ResultCode(m_engine->Result()), 0);
}

// Result 2 keeps a dismissed save dialog apart from a saved file (0), an install (1) and a failure
// (-1). The progress dialog still closes.
TEST_F(UpdateEngineTest, NoSavePathChosenLeavesResultTwo)
{
    m_dialogs.m_installSaveAnswers = {-1}; // Escape, or no dialog at all: Save As
    m_dialogs.m_saveAnswers = {{false, {}}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));
    EXPECT_EQ(ResultCode(m_engine->Result()), 2);
    EXPECT_EQ(m_view.m_closed, 1);
}

// Both failures end with result -1, one error box and no file left behind, but their texts tell a
// short file from a missing one.
TEST_F(UpdateEngineTest, DownloadsThatFallShortOrAreMissingAreReported)
{
    struct Case {
        const char* name;
        Response download;
        std::string text;
    };
    Response truncated = Body(kBuild);
    // The reply breaks off after 10 of the build's 29 bytes, while the probe for it stays intact.
    truncated.failAfter = 10;
    const std::string support = config::kSupportEmail;
    const Case cases[] = {
        {"the connection drops", truncated,
         "Error reading update,  " + std::string(kProgramFileName) + " filesize not as expected. Please inform "
             + support},
        {"the build is not on the server", Body("<html>Not Found</html>", 404),
         "Error reading update,  " + std::string(kProgramFileName) + " file not found.  Please inform " + support},
    };
    // Each case gets its own boxes, engine and view, so a count of one box belongs to that case
    // alone. The dialogs are shared, but Checked clears their record of questions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBox boxes;
        const auto engine = Checked(boxes);
        CFakeRetrievalProgress view;
        Script(GoodSignature(), c.download);
        ASSERT_TRUE(Run(*engine, view));

        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text, c.text);
        EXPECT_EQ(boxes.Records()[0].icon, MbIcon::Error);
        EXPECT_EQ(ResultCode(engine->Result()), -1);
        EXPECT_EQ(view.m_closed, 1);
        EXPECT_FALSE(Exists(Download()));
        EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    }
}

// The same intact build is downloaded in each case and only the signature reply changes, so the
// refusal can come from nothing else. The expected reason names the exact check that failed.
TEST_F(UpdateEngineTest, NothingIsOfferedThatFailsTheSignatureCheck)
{
    // A second key pair, so its signature is well formed but does not belong to the public line
    // the engine was given.
    const TestKey other;
    struct Case {
        const char* name;
        Response signature;
        std::string reason;
    };
    const Case cases[] = {
        {"tampered build", Body(m_key.Sign("the genuine build", test::Trusted("1.0.0.7"))),
         "The update does not match its signature: the file is damaged or has been altered."},
        {"signed by another key", Body(other.Sign(kBuild, test::Trusted("1.0.0.7"))),
         "The update is signed by a key that this program does not trust."},
        {"an older signed build replayed", Body(m_key.Sign(kBuild, test::Trusted("1.0.0.5"))),
         "The update is signed as version 1.0.0.5, but V1.007 was announced."},
        {"the other system's build under this system's name",
         Body(m_key.Sign(kBuild, test::Trusted("1.0.0.7", std::string(kProgramFileName) + ".other"))),
         "The update is signed as the file \"" + std::string(kProgramFileName) + ".other\", not as \""
             + kProgramFileName + "\": it is a build for another system or another purpose."},
        {"signed by a release script of before file names", Body(m_key.Sign(kBuild, "version=1.0.0.7")),
         "The update's signature does not name the file it was made for, as signatures of older releases do not; "
         "it is not accepted."},
        {"no signature on the server", Body("Not Found", 404), "The update or its signature could not be read."},
        {"a signature too large to be one", Body(std::string(4000, 'x')),
         "The update or its signature could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeMessageBox boxes;
        const auto engine = Checked(boxes);
        CFakeRetrievalProgress view;
        Script(c.signature, Body(kBuild));
        ASSERT_TRUE(Run(*engine, view));

        ASSERT_EQ(boxes.Records().size(), 1U);
        EXPECT_EQ(boxes.Records()[0].text,
                  "The downloaded Velquist update was not accepted, because its signature "
                  "check failed.\n\n"
                      + c.reason
                      + "\n\nNothing was installed or saved, and the downloaded file "
                        "has been removed.");
        EXPECT_EQ(boxes.Records()[0].caption, "Error");
        EXPECT_EQ(ResultCode(engine->Result()), -1);
        // The box promises that the file has been removed; this holds it to that.
        EXPECT_FALSE(Exists(Download()));
        EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
        EXPECT_TRUE(m_dialogs.m_saveAsked.empty());
        EXPECT_TRUE(m_launcher.m_starts.empty());
    }
}

// When the program's folder cannot be written, the Install-or-Save question is skipped: a message
// explains why and the save dialog follows directly. That is why no answer for the question is
// scripted here.
TEST_F(UpdateEngineTest, AFolderTheUserCannotChangeGetsSaveAsOnly)
{
    m_files.m_canReplace = false;
    m_dialogs.m_saveAnswers = {{true, m_dir / kProgramFileName}};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));

    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text,
              "Velquist was installed by the system's package manager; update it there, or save the new build.\n\n"
              "You cannot change the files in "
                  + m_programFolder + "/, so Velquist cannot replace itself.");
    EXPECT_EQ(ReadFile(m_dir / kProgramFileName), kBuild);
    // Nothing was closed or started: the running copy goes on.
    EXPECT_TRUE(m_launcher.m_starts.empty());
    EXPECT_EQ(m_dialogs.m_closeAsked, 0);
    EXPECT_EQ(ResultCode(m_engine->Result()), 0);
}

// The signature is for kBuild and would not match this 64 KiB body, so the empty list of boxes
// also shows that the cancelled download never reached the signature check.
TEST_F(UpdateEngineTest, ACancelIsNoMissingFile)
{
    Response download = Body(std::string(64 * 1024, 'b'));
    // The hook runs during reads. The 4096 limit lets the small replies pass and cancels in the
    // midst of the 65536 byte download.
    m_http.m_onRead = [this](long long delivered) {
        if (delivered > 4096) {
            m_engine->OnCancel();
        }
    };
    ASSERT_TRUE(Retrieve(GoodSignature(), download));
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_EQ(m_engine->Result(), UpdateResult::Cancelled);
    EXPECT_EQ(m_view.m_closed, 0); // the dialog ended with the Cancel
    EXPECT_FALSE(Exists(Download()));
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
}

// What is checked must be what is started: a download that cannot be held unchanged is not checked at all.
TEST_F(UpdateEngineTest, ADownloadThatCannotBeHeldUnchangedIsRemovedAndNotOffered)
{
    // The fetch itself succeeds here; only the step that holds the file unchanged for the check
    // fails. The text differs from that of a failed signature, because no signature was judged.
    m_fakes.fileOutput.m_sealFails = true;
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));
    EXPECT_EQ(Texts(),
              std::vector<std::string> {"The downloaded update could not be kept unchanged for its signature "
                                        "check, so nothing was installed or saved."});
    EXPECT_EQ(ResultCode(m_engine->Result()), -1);
    EXPECT_FALSE(Exists(Download()));
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

// The close request depends on a successful start. If the new program does not start, the running
// one must stay open, or the user would be left with neither.
TEST_F(UpdateEngineTest, ADownloadThatCannotStartIsNoInstall)
{
    m_launcher.m_succeeds = false;
    m_dialogs.m_installSaveAnswers = {1};
    ASSERT_TRUE(Retrieve(GoodSignature(), Body(kBuild)));
    EXPECT_EQ(Texts(),
              std::vector<std::string> {"The downloaded update could not be started, so nothing was "
                                        "installed."});
    EXPECT_EQ(ResultCode(m_engine->Result()), -1);
    EXPECT_EQ(m_dialogs.m_closeAsked, 0);
}

// Covers two early ends: a request that cannot be opened, where the dialog opens and closes again,
// and missing URL descriptors, where OnInitDialog itself returns false.
TEST_F(UpdateEngineTest, OpeningStepsThatFailStartNothing)
{
    // A size probe that gets no response: the reason, captioned "Error".
    m_http.FailOpen(true);
    // Run still returns true, because the failure arises in the worker after the dialog has
    // started.
    EXPECT_TRUE(Run(*m_engine, m_view));
    EXPECT_EQ(m_view.m_statusTexts.front(), "Checking for an update ");
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "open failed");
    EXPECT_EQ(m_boxes.Records()[0].caption, "Error");
    EXPECT_EQ(m_boxes.Records()[0].icon, MbIcon::Information);
    EXPECT_EQ(m_engine->Result(), UpdateResult::NothingToReport);
    EXPECT_EQ(m_view.m_closed, 1);
    // A request that fails to open is not counted as sent, so the fixture's version request
    // remains the only one.
    EXPECT_EQ(m_http.Sends().size(), 1U); // the version file only

    // An empty descriptor: nothing starts.
    CFakeMessageBox boxes;
    // SetUrlDescriptors is left out on purpose. The separate boxes keep the first part's message
    // out of the count.
    CInternetUpdate engine(m_fakes.Ports(), m_fakes.utility, UpdateViews {m_fakes.gui, boxes, m_dialogs},
                           RetrievalSettings {});
    CFakeRetrievalProgress view;
    EXPECT_FALSE(engine.OnInitDialog(view));
    ASSERT_EQ(boxes.Records().size(), 1U);
    EXPECT_EQ(boxes.Records()[0].text, "URL descriptors are not valid, Update cannot continue.");
    EXPECT_FALSE(engine.Busy());
}

TEST_F(UpdateEngineTest, ClosingEndsTheWorkWhateverTheServerOrTheUserIsDoing)
{
    // A probe the server never answers, then a question the user never answers: either way the engine ends
    // at once when the window goes, and nothing is told afterwards.
    Response stalled = Body(kBuild);
    stalled.stall = true;
    m_http.Script(stalled);
    ASSERT_TRUE(m_engine->OnInitDialog(m_view));
    // Nothing is pumped between Cancel and the Busy check, so Cancel itself has to end the worker
    // even though the server is still silent.
    m_engine->Cancel();
    EXPECT_FALSE(m_engine->Busy());

    const auto engine = Checked(m_boxes);
    bool asked = false;
    // Set only after Checked, whose own question would otherwise already turn the flag on.
    m_dialogs.m_onAsked = [&asked] { asked = true; };
    Script(GoodSignature(), Body(kBuild));
    CFakeRetrievalProgress view;
    ASSERT_TRUE(engine->OnInitDialog(view));
    // The Install-or-Save question is posted to this thread; it is never served before the close.
    ASSERT_TRUE(test::WaitFor([&] { return m_http.Sends().size() >= 6; }, 20s));
    engine->Cancel();
    EXPECT_FALSE(engine->Busy());
    // Anything the worker posted before it ended gets its turn here; a question left over from the
    // closed dialog must not appear.
    m_fakes.gui.Pump();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

// The fourth setting cuts the deadline to 200 ms so that the test does not wait for the default. A
// check that runs out of time reports false to its callback and shows no message.
TEST_F(UpdateEngineTest, ASlowVersionFileEndsTheCheckAtTheDeadline)
{
    CInternetUpdate engine(
        m_fakes.Ports(), m_fakes.utility, m_fakes.Views(),
        RetrievalSettings {m_temp + "/", m_programFolder + "/" + kProgramFileName, m_key.PublicLine(), 200ms});
    engine.SetUrlDescriptors("1006");
    Response stalled = Body("1007");
    stalled.stall = true;
    m_http.Script(stalled);
    std::optional<bool> wanted;
    engine.BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
    // BeginCheckForUpdate returns while the request is still open; the outcome arrives only
    // through the pumped queue.
    EXPECT_TRUE(engine.Busy());
    ASSERT_TRUE(m_fakes.gui.PumpUntil([&] { return wanted.has_value(); }));
    EXPECT_EQ(wanted, false);
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    EXPECT_TRUE(m_boxes.Records().empty());
}

// A server that never sends the size probe's headers is left at the deadline: nothing is asked or offered.
TEST_F(UpdateEngineTest, AProbeWhoseHeadersNeverComeEndsTheRetrievalAtTheDeadline)
{
    CInternetUpdate engine(
        m_fakes.Ports(), m_fakes.utility, m_fakes.Views(),
        RetrievalSettings {m_temp + "/", m_programFolder + "/" + kProgramFileName, m_key.PublicLine(), 200ms});
    engine.SetUrlDescriptors("1006");
    Response silent = Body(kBuild);
    // Here not even the headers arrive, whereas stall is used above for replies that hang. The
    // engine goes straight to the dialog, since the descriptors are all it needs to start a
    // retrieval.
    silent.stallHeaders = true;
    m_http.Script(silent);
    const std::size_t sendsBefore = m_http.Sends().size();
    ASSERT_TRUE(engine.OnInitDialog(m_view));
    // The 5 s limit leaves ample room above the 200 ms deadline, so a slow machine does not fail
    // the test, but an ignored deadline does.
    EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return !engine.Busy(); }, 5s));
    engine.DetachProgressView();
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    EXPECT_EQ(m_http.Sends().size(), sendsBefore + 1); // the probe, nothing after it
}

// Only a version file above the program's own is offered.
TEST(UpdateCheckTest, OnlyANewerVersionIsOffered)
{
    // The program's version is 1006 in each case, so the middle row covers equality: the same
    // version is not offered.
    const struct {
        const char* versionFile;
        bool offered;
    } cases[] = {{"1007\n", true}, {"1006\n", false}, {"1005\n", false}};
    for (const auto& c : cases) {
        CFakeUpdateServices fakes;
        // Default settings are enough, because the check does not need the private folder, the
        // program path or the key.
        CInternetUpdate engine(fakes.Ports(), fakes.utility, fakes.Views(), RetrievalSettings {});
        engine.SetUrlDescriptors("1006");
        fakes.http.Script(Body(c.versionFile));
        // A Yes is queued even where no question is expected. Should the engine ask by mistake,
        // wanted would become true and the case would fail.
        fakes.dialogs.m_installSaveAnswers.push_front(1);
        std::optional<bool> wanted;
        engine.BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
        ASSERT_TRUE(fakes.gui.PumpUntil([&] { return wanted.has_value(); }));
        EXPECT_EQ(wanted, c.offered) << c.versionFile;
        EXPECT_EQ(fakes.dialogs.m_installSaveAsked.size(), c.offered ? 1U : 0U) << c.versionFile;
    }
}

// Shows how the descriptors are filled, including that the version directory has no leading slash
// while the download directory has one.
TEST(UpdateCheckTest, DescriptorsNameTheServerAndTheProgram)
{
    CFakeUpdateServices fakes;
    CInternetUpdate engine(fakes.Ports(), fakes.utility, fakes.Views(), RetrievalSettings {});
    {
        // The variable is gone again before the descriptors are read, so the engine must have
        // taken the host during SetUrlDescriptors.
        test::CScopedEnv host("VELQUIST_UPDATE_HOST", "127.0.0.1:8080");
        engine.SetUrlDescriptors("1006");
    }
    const UrlDescriptors& url = engine.Descriptors();
    EXPECT_EQ(url.m_versionHost, "127.0.0.1:8080");
    EXPECT_EQ(url.m_downloadHost, "127.0.0.1:8080");
    EXPECT_EQ(url.m_versionDir, "ftp");
    EXPECT_EQ(url.m_versionFile, "velquist.ver");
    EXPECT_EQ(url.m_downloadDir, "/ftp/bin");
    EXPECT_EQ(url.m_updateFile, kProgramFileName);
    EXPECT_EQ(url.m_productName, "Velquist");
    EXPECT_EQ(fakes.utility.m_strRegistryName, "Velquist");

    // A variable that is set but empty counts as not set: the configured host is used, not an
    // empty one.
    test::CScopedEnv empty("VELQUIST_UPDATE_HOST", "");
    engine.SetUrlDescriptors("10106");
    EXPECT_EQ(engine.Descriptors().m_versionHost, config::kUpdateHost);
}

// Uses the blocking CheckForUpdate, which returns 0 in both cases. A version of zero is reported
// to the user, a missing connection is not.
TEST(UpdateCheckTest, NothingIsRequestedWithoutAVersionOrAConnection)
{
    CFakeUpdateServices fakes;
    CInternetUpdate engine(fakes.Ports(), fakes.utility, fakes.Views(), RetrievalSettings {});

    engine.SetUrlDescriptors("0");
    EXPECT_EQ(engine.CheckForUpdate(), 0);
    ASSERT_EQ(fakes.boxes.Records().size(), 1U);
    EXPECT_EQ(fakes.boxes.Records()[0].text, "Error,  Version is zero");
    EXPECT_EQ(fakes.boxes.Records()[0].icon, MbIcon::Exclamation);

    fakes.network.m_connected = false;
    engine.SetUrlDescriptors("1006");
    EXPECT_EQ(engine.CheckForUpdate(), 0);
    // Still the one box from the zero version: being offline added none. The empty request list
    // below covers both calls.
    EXPECT_EQ(fakes.boxes.Records().size(), 1U);
    EXPECT_TRUE(fakes.http.Sends().empty());
}

} // namespace
} // namespace velquist
