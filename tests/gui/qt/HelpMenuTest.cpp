#include "MainWindowHarness.h"
#include "gui/qt/CAboutDlg.h"
#include "platform/linux/FileSystem.h"
#include "scheduler/HelpTargets.h"
#include "settings/Version.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace velquist {
namespace {

namespace fs = std::filesystem;

// Takes the place of the desktop's handlers for the schemes it is registered for.
class CUrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit CUrlRecorder(const QStringList& schemes) : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~CUrlRecorder() override
    {
        for (const QString& scheme : m_schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    Q_INVOKABLE void Open(const QUrl& url) { m_urls << url; }

    QList<QUrl> m_urls;

private:
    QStringList m_schemes;
};

// The text that reaches the handler once its transport encoding is undone.
std::string Decoded(const QUrl& url)
{
    return QUrl::fromPercentEncoding(url.toEncoded()).toStdString();
}

void Trigger(CQtMainWindow& window, const char* action)
{
    QAction* item = window.findChild<QAction*>(QLatin1String(action));
    ASSERT_NE(item, nullptr) << action;
    item->trigger();
}

TEST(HelpMenu, DonateAndMailCommandsOpenTheirTargets)
{
    CUrlRecorder recorder({QStringLiteral("https"), QStringLiteral("mailto")});
    test::CMainWindowHarness harness;
    harness.m_fakes.files.m_programPath = ProgramPath(); // the help file lies beside the test program
    CQtMainWindow& window = harness.Window();
    Trigger(window, "actionDonate");
    Trigger(window, "actionBugReport");
    Trigger(window, "actionFeatureRequest");
    ASSERT_EQ(recorder.m_urls.size(), 3);
    EXPECT_EQ(Decoded(recorder.m_urls[0]), DonationPage());
    EXPECT_EQ(Decoded(recorder.m_urls[1]), BugReportTarget());
    EXPECT_EQ(Decoded(recorder.m_urls[2]), FeatureRequestTarget());
}

TEST(HelpMenu, AboutBoxIsBuiltAfreshEachTimeWithTheRunningVersion)
{
    std::string versionText;
    GetProgramVersionText(versionText);
    const QString expected
        = QStringLiteral("Velquist Version ") + QString::fromStdString(FormatVersionNumber(versionText));

    test::CMainWindowHarness harness;
    harness.m_fakes.files.m_programPath = ProgramPath(); // the help file lies beside the test program
    CQtMainWindow& window = harness.Window();
    QList<QPointer<CAboutDlg>> shown;
    for (int run = 0; run < 2; ++run) {
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            shown << about;
            EXPECT_EQ(about->windowTitle(), QStringLiteral("About Velquist"));
            EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("versionText"))->text(), expected);
            EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("copyrightText"))->text().isEmpty());
            EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
            about->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        Trigger(window, "actionAbout");
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].isNull() && shown[1].isNull()); // each box is gone when its run ends
}

// A desktop with no applications but those a test adds, a private runtime folder, and another current folder.
class HelpDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::chdir(m_elsewhere.Path().c_str()), 0); }
    void TearDown() override { fs::current_path(m_oldCwd); }

    test::CTempDir m_data;
    test::CTempDir m_runtime;
    test::CTempDir m_elsewhere;
    fs::path m_oldCwd = fs::current_path();
    test::CScopedEnv m_dataHome {"XDG_DATA_HOME", m_data.Path()};
    test::CScopedEnv m_dataDirs {"XDG_DATA_DIRS", m_data / "none"};
    test::CScopedEnv m_configHome {"XDG_CONFIG_HOME", m_data / "config"};
    test::CScopedEnv m_configDirs {"XDG_CONFIG_DIRS", m_data / "none"};
    test::CScopedEnv m_runtimeDir {"XDG_RUNTIME_DIR", m_runtime.Path()};
    CUrlRecorder m_recorder {{QStringLiteral("file")}};
};

TEST_F(HelpDocumentTest, WithoutAViewerTheTopicIsExtractedAndOpenedInTheBrowser)
{
    test::CMainWindowHarness harness;
    harness.m_fakes.files.m_programPath = ProgramPath(); // the help file lies beside the test program
    CQtMainWindow& window = harness.Window();
    Trigger(window, "actionHelpDocument");
    const std::string page = m_runtime / "velquist/help/gettingstarted.htm";
    ASSERT_EQ(m_recorder.m_urls.size(), 1);
    EXPECT_EQ(m_recorder.m_urls[0], QUrl::fromLocalFile(QString::fromStdString(page)));
    EXPECT_EQ(test::ReadFile(page), test::ReadFile(std::string(VELQUIST_SOURCE_DIR) + "/res/help/gettingstarted.htm"));
}

TEST_F(HelpDocumentTest, AnInstalledViewerGetsTheHelpFileBesideTheProgram)
{
    fs::create_directories(m_data / "applications");
    test::WriteFile(m_data / "applications/chmview.desktop",
                    "[Desktop Entry]\nType=Application\nExec=chmview %f\nMimeType=application/vnd.ms-htmlhelp;\n");
    test::CMainWindowHarness harness;
    harness.m_fakes.files.m_programPath = ProgramPath(); // the help file lies beside the test program
    CQtMainWindow& window = harness.Window();
    Trigger(window, "actionHelpDocument");
    ASSERT_EQ(m_recorder.m_urls.size(), 1);
    EXPECT_EQ(m_recorder.m_urls[0], QUrl::fromLocalFile(QStringLiteral(VELQUIST_BINARY_DIR "/bin/Velquist.chm")));
    EXPECT_FALSE(fs::exists(m_runtime / "velquist/help"));
}

} // namespace
} // namespace velquist

#include "HelpMenuTest.moc"
