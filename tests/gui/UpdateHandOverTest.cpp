#include "gui/qt/CUpdateProgressDlg.h"
#include "gui/qt/CVelquistDlg.h"
#include "platform/fake/CFakeClock.h"
#include "platform/fake/CFakeFileInstaller.h"
#include "platform/fake/CFakeHttpClient.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeProgramLauncher.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeUpdateDialogs.h"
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
class UpdateHandOverTest : public ::testing::Test {
protected:
    UpdateHandOverTest()
    {
        std::string version;
        GetProgramVersionText(version);
        const int own = VersionInteger(version);
        m_newer = std::to_string(own + 1);
        m_http.Script(Body(m_newer + "\n")); // the version file
        m_http.Script(Body(kBuild)); // the size probe
        FileVersion newer = ProgramFileVersion();
        ++newer.revision;
        m_http.Script(Body(m_key.Sign(kBuild, "version=" + FormatFileVersion(newer)))); // the signature
        m_http.Script(Body(kBuild)); // the download
        m_dlg.UseRetrievalServices({&m_files, &m_launcher, m_dir.Path() + "/", m_dir / "Velquist", m_key.PublicLine()});
        m_dlg.show();
    }

    static constexpr const char* kBuild = "the newer build";

    test::CTempDir m_dir;
    test::TestKey m_key;
    std::string m_newer;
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
    CFakeClock m_clock {1781100000};
    CVelquistDlg m_dlg {&m_clock};
};

TEST_F(UpdateHandOverTest, InstallClosesTheMainWindow)
{
    m_dialogs.m_installSaveAnswers = {1, 1}; // Yes, then Install
    bool finished = false;
    QObject::connect(&m_dlg, &QDialog::finished, [&finished] { finished = true; });
    m_dlg.OnTimer(CVelquistDlg::kUpdateTimer);

    EXPECT_FALSE(m_dlg.IsTimerActive(CVelquistDlg::kUpdateTimer));
    EXPECT_EQ(m_dlg.Update().m_result.load(), 1);
    ASSERT_EQ(m_launcher.m_starts.size(), 1U);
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
    m_dlg.OnTimer(CVelquistDlg::kUpdateTimer);

    EXPECT_EQ(m_dlg.Update().m_result.load(), 2);
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "The file was not saved.  Cancel was chosen or an error occurred");
    EXPECT_EQ(m_boxes.Records()[0].caption, "");
    EXPECT_EQ(m_boxes.Records()[0].icon, MbIcon::None);
    EXPECT_TRUE(m_dlg.isVisible());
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
        for (int i = 0; i < 500 && !cancelled.load(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    };
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("UpdateProgressDialog") && window->isVisible()) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
                cancelled = true;
                press.stop();
            }
        }
    });
    press.start(20);
    m_dlg.OnTimer(CVelquistDlg::kUpdateTimer);

    ASSERT_TRUE(cancelled.load());
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text, "The download of the update was cancelled. Nothing was installed or saved.");
    EXPECT_EQ(m_dlg.Update().m_result.load(), 0);
    EXPECT_TRUE(m_dlg.Update().WaitForWorker(10s));
    EXPECT_EQ(m_boxes.Records().size(), 1U); // not followed by "file not found"
    EXPECT_FALSE(std::filesystem::exists(m_dir / "VelquistDownload"));
    EXPECT_TRUE(m_launcher.m_starts.empty());
}

} // namespace
} // namespace velquist
