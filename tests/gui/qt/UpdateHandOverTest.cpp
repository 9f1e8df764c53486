/*
 * Follows an update from the main window's update timer to what the window does with the outcome:
 * it closes once an installer has started, reports a cancel or an unsaved file in a message box,
 * and stays usable while the server stalls. The fixture scripts the server's replies in the order
 * the engine asks for them, and its factory keeps a pointer to the hand-over object, through which
 * the tests read the engine's state. The questions are answered by a fake, so each test sets its
 * answers first, then fires the timer by hand and serves Qt's events until the outcome shows.
 */
#include "MainWindowHarness.h"
#include "gui/qt/CUpdateProgressDlg.h"
#include "gui/qt/GuiThread.h"
#include "platform/fake/CFakeUpdateDialogs.h"
#include "presenters/CUpdateHandOver.h"
#include "settings/CUtilityClass.h"
#include "settings/Version.h"
#include "support/MinisignTestKey.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace velquist {
namespace {

using Response = CFakeHttpClient::Response;
using namespace std::chrono_literals;

Response Body(const std::string& body)
{
    // Only the body is set; the status and the rest keep the defaults of Response.
    Response response;
    response.body = body;
    return response;
}

// The main window's first tick with a newer build on the (scripted) server: the question, the real progress
// dialog with the worker on its own thread and the bridge to this thread, and the window's reaction.
class UpdateHandOverTest : public ::testing::Test, protected test::CMainWindowHarness {
protected:
    UpdateHandOverTest()
    {
        std::string version;
        GetProgramVersionText(version);
        const int own = VersionInteger(version);
        // One above the program's own number, whatever that is, so the tests survive a version
        // change: 1006 would give "1007".
        m_newer = std::to_string(own + 1);
        m_http.Script(Body(m_newer + "\n")); // the version file
        m_http.Script(Body(kBuild)); // the size probe
        // The signature names a version too, so that is raised as well: a revision of 6 becomes 7.
        FileVersion newer = ProgramFileVersion();
        ++newer.revision;
        m_http.Script(Body(m_key.Sign(kBuild, test::Trusted(FormatFileVersion(newer))))); // the signature
        m_http.Script(Body(kBuild)); // the download
        m_fakes.files.m_tempFolder = m_dir.Path() + "/";
        m_fakes.files.m_programPath = m_dir / "Velquist";
        // Has to be set before the window makes its update; the last test puts its own factory
        // here.
        m_makeUpdate = [this](CQtMainWindow& window) { return MakeUpdate(m_fakes.services, window); };
    }
    std::unique_ptr<IUpdateCheck> MakeUpdate(const CServices& services, CQtMainWindow& window)
    {
        auto update = std::make_unique<CUpdateHandOver>(services, window, UpdateViews {m_gui, m_boxes, m_dialogs},
                                                        m_key.PublicLine(), m_utility);
        // The caller owns the object. This pointer serves Engine() and is null until the factory
        // has run.
        m_update = update.get();
        return update;
    }
    CInternetUpdate& Engine() { return m_update->Engine(); }
    // Serves the window while the update runs, until done holds.
    static bool RunUntil(const std::function<bool()>& done)
    {
        // Handles the waiting events before each look at done, which lets the worker's tasks for
        // this thread run; gives up after 10 seconds.
        return test::WaitFor(
            [&] {
                QApplication::processEvents();
                return done();
            },
            10s);
    }

    // Served for the probe and the download and signed as it stands, so all three have to use the
    // same bytes.
    static constexpr const char* kBuild = "the newer build";

    test::CTempDir m_dir;
    test::TestKey m_key;
    std::string m_newer;
    CUpdateHandOver* m_update = nullptr;
    CFakeUpdateDialogs m_dialogs;
    CQtGuiThread m_gui;
    CUtilityClass m_utility;
    // Refers into the harness, a base class and therefore built before these members.
    CFakeHttpClient& m_http = m_fakes.http;
    CFakeProgramLauncher& m_launcher = m_fakes.launcher;
};

TEST_F(UpdateHandOverTest, InstallClosesTheMainWindow)
{
    m_dialogs.m_installSaveAnswers = {1, 1}; // Yes, then Install
    bool finished = false;
    QObject::connect(&Window(), &QDialog::finished, [&finished] { finished = true; });
    // Calls the tick directly instead of waiting for the real timer. The tick also stops that
    // timer, so the check is not started again.
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);
    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kUpdateTimer));

    EXPECT_TRUE(RunUntil([&] { return finished; }));
    EXPECT_EQ(Engine().Result(), UpdateResult::InstallerStarted);
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(UpdateHandOverTest, NothingSavedIsReported)
{
    m_dialogs.m_installSaveAnswers = {1, 0}; // Yes, then Save As
    m_dialogs.m_saveAnswers = {{false, {}}}; // and Cancel in the chooser
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);

    // The window stays open in this case, so the message box is the sign that the update has
    // ended.
    ASSERT_TRUE(RunUntil([&] { return !m_boxes.Records().empty(); }));
    EXPECT_EQ(Engine().Result(), UpdateResult::NothingSaved);
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "The file was not saved.  Cancel was chosen or an error occurred");
    EXPECT_EQ(m_boxes.Records()[0].caption, "");
    EXPECT_EQ(m_boxes.Records()[0].icon, MbIcon::None);
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(UpdateHandOverTest, CancelInTheProgressDialogIsReportedAsACancel)
{
    m_dialogs.m_installSaveAnswers = {1};
    // The download (the fourth request) waits after its first chunk until the user has pressed Cancel.
    std::atomic<bool> cancelled {false};
    // Runs while the worker reads, hence the atomic flag. Version file, probe and signature are
    // the first three requests and pass unhindered.
    m_http.m_onRead = [this, &cancelled](long long) {
        if (m_http.Sends().size() < 4) {
            return;
        }
        // At most 500 waits of 10 ms, 5 seconds in all and less than RunUntil's 10, so a missed
        // press ends in a failed check and not in a hang.
        for (int i = 0; i < 500 && !cancelled.load(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    };
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        // Searches by object name, since the progress dialog is made inside the update and the
        // test has no pointer to it. The press may come before the download has begun.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("UpdateProgressDialog") && window->isVisible()) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
                cancelled = true;
                press.stop();
            }
        }
    });
    press.start(20);
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);

    // Waits for the idle engine as well as the message, because the checks on the downloaded file
    // below need the worker to be done.
    ASSERT_TRUE(RunUntil([&] { return !m_boxes.Records().empty() && !Engine().Busy(); }));
    ASSERT_TRUE(cancelled.load());
    ASSERT_EQ(m_boxes.Records().size(), 1U); // not followed by "file not found"
    EXPECT_EQ(m_boxes.Records()[0].text, "The download of the update was cancelled. Nothing was installed or saved.");
    EXPECT_EQ(ResultCode(Engine().Result()), 0);
    // Removed: by the download itself when the cancel came during it, else through the file-system port
    // (which is the test's fake here).
    const std::string download = m_dir / "VelquistDownload";
    const std::vector<std::string>& deleted = m_fakes.files.m_deleted;
    EXPECT_TRUE(!std::filesystem::exists(download)
                || std::find(deleted.begin(), deleted.end(), download) != deleted.end());
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

TEST_F(UpdateHandOverTest, TheWindowAnswersAndClosesAtOnceWhileTheServerStalls)
{
    CFakeHttpClient::Response stalled = Body("1");
    stalled.stall = true;
    // A client of its own, because the fixture's already has a good version file as its next
    // reply.
    CFakeHttpClient http; // the version file never comes
    http.Script(stalled);
    const CServices& f = m_fakes.services;
    // Filled by position, so the order must match the members of CServices; everything but http is
    // the fixture's.
    const CServices services {f.store,       f.files,    f.clock,       f.powerOff,   f.networkState,
                              f.systemFacts, http,       f.credentials, f.fileOutput, f.installer,
                              f.processes,   f.copies,   f.launcher,    f.help,       f.startupLog,
                              f.console,     f.instance, f.sleepEvents, f.keepAwake,  f.localTime};
    m_makeUpdate = [&](CQtMainWindow& window) { return MakeUpdate(services, window); };
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);
    // Once the request is out, the engine is surely waiting for a reply that does not come.
    ASSERT_TRUE(RunUntil([&] { return !http.Sends().empty(); }));
    EXPECT_TRUE(Engine().Busy());

    // The window still starts a schedule while the check waits.
    Logic().OnStartTimer();
    EXPECT_TRUE(Logic().IsTimerRunning());

    bool finished = false;
    QObject::connect(&Window(), &QDialog::finished, [&finished] { finished = true; });
    // Closing has to end the stalled check itself; one second leaves no room for waiting on the
    // server.
    const auto start = std::chrono::steady_clock::now();
    Window().close();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(Engine().Busy());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Gives tasks still queued for this thread a chance to run, so that a late question or message
    // would be seen below.
    QApplication::processEvents();
    EXPECT_TRUE(m_dialogs.m_installSaveAsked.empty());
    EXPECT_TRUE(m_boxes.Records().empty());
}

} // namespace
} // namespace velquist
