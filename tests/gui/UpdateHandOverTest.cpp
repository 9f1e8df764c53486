/*
 * Runs an update from the main window's update tick to its end, against scripted HTTP responses
 * and canned dialog answers. The fixture queues four responses in the order the engine asks for
 * them and gives the harness a factory for the update object. A test then sets the user's answers,
 * fires the tick by hand and checks the engine's result (1 after an install, 2 when nothing was
 * saved, 0 after a cancel), the message boxes and the launcher.
 */
#include "MainWindowHarness.h"
#include "gui/qt/CUpdateProgressDlg.h"
#include "scheduler/CUpdateHandOver.h"
#include "settings/Version.h"
#include "support/MinisignTestKey.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velquist {
namespace {

using Response = CFakeHttpClient::Response;
using namespace std::chrono_literals;

Response Body(const std::string& body)
{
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
        // Derived from the running program, so that the server's build stays newer whatever number
        // this one has.
        const int own = VersionInteger(version);
        m_newer = std::to_string(own + 1);
        m_http.Script(Body(m_newer + "\n")); // the version file
        m_http.Script(Body(kBuild)); // the size probe
        FileVersion newer = ProgramFileVersion();
        ++newer.revision;
        // Signed over the same bytes the download returns, with the key whose public line the
        // update object gets below, so both must keep using kBuild.
        m_http.Script(Body(m_key.Sign(kBuild, "version=" + FormatFileVersion(newer)))); // the signature
        m_http.Script(Body(kBuild)); // the download
        m_fakes.files.m_tempFolder = m_dir.Path() + "/";
        m_fakes.files.m_programPath = m_dir / "Velquist";
        m_makeUpdate = [this](CQtMainWindow& window) {
            auto update = std::make_unique<CUpdateHandOver>(m_fakes.services, window, m_key.PublicLine());
            // The unique_ptr goes to the caller; this bare pointer is for the tests and stays null
            // until the factory has run, so Engine() must not be called earlier.
            m_update = update.get();
            return update;
        };
    }
    CInternetUpdate& Engine() { return m_update->Engine(); }

    static constexpr const char* kBuild = "the newer build";

    test::CTempDir m_dir;
    test::TestKey m_key;
    std::string m_newer;
    CUpdateHandOver* m_update = nullptr;
    CScopedRegistryStore m_scopedStore {m_fakes.store};
    CScopedMessageBoxes m_scopedBoxes {m_boxes};
    // Declared before m_services, which is built from it: members are initialised in this order
    // and destroyed in reverse.
    CFakeUpdateDialogs m_dialogs;
    CScopedUpdateServices m_services {m_dialogs, m_fakes.credentials};
    CFakeHttpClient& m_http = m_fakes.http;
    CScopedHttpClient m_scopedHttp {m_http};
    CFakeProgramLauncher& m_launcher = m_fakes.launcher;
};

TEST_F(UpdateHandOverTest, InstallClosesTheMainWindow)
{
    m_dialogs.m_installSaveAnswers = {1, 1}; // Yes, then Install
    bool finished = false;
    // Connected before the tick, since the window might finish during it.
    QObject::connect(&Window(), &QDialog::finished, [&finished] { finished = true; });
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);

    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kUpdateTimer));
    EXPECT_EQ(Engine().m_result.load(), 1);
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
    // Events are pumped while waiting, because a close queued for this thread could not run
    // otherwise.
    EXPECT_TRUE(test::WaitFor(
        [&] {
            QApplication::processEvents();
            return finished;
        },
        5s));
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(UpdateHandOverTest, NothingSavedIsReported)
{
    m_dialogs.m_installSaveAnswers = {1, 0}; // Yes, then Save As
    m_dialogs.m_saveAnswers = {{false, {}}}; // and Cancel in the chooser
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);

    EXPECT_EQ(Engine().m_result.load(), 2);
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
    m_http.m_onRead = [this, &cancelled](long long) {
        if (m_http.Sends().size() < 4) {
            return;
        }
        // At most 500 x 10 ms = 5 s, so that a progress dialog that never appears fails the test
        // instead of hanging it.
        for (int i = 0; i < 500 && !cancelled.load(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    };
    // The tick below does not return while the progress dialog is up, so the click has to come
    // from a timer in that dialog's loop.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("UpdateProgressDialog") && window->isVisible()) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
                // Set after the click, so that the download goes on only once the cancel has been
                // requested.
                cancelled = true;
                press.stop();
            }
        }
    });
    press.start(20);
    Logic().OnTimer(CVelquistDlg::kUpdateTimer);

    ASSERT_TRUE(cancelled.load());
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "The download of the update was cancelled. Nothing was installed or saved.");
    EXPECT_EQ(Engine().m_result.load(), 0);
    // The worker must have ended before the boxes are counted again, or a late report from it
    // would be missed.
    EXPECT_TRUE(Engine().WaitForWorker(10s));
    EXPECT_EQ(m_boxes.Records().size(), 1U); // not followed by "file not found"
    EXPECT_FALSE(std::filesystem::exists(m_dir / "VelquistDownload"));
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

} // namespace
} // namespace velquist
