/*
 * Triggers the Help menu's commands by their action names on a real Qt main window and checks
 * where they lead. URLs that the program hands to the desktop are caught by a recorder registered
 * as Qt's URL handler, so no browser or mail program starts. The About box runs modally, so a
 * zero-delay timer inspects and closes it from inside its own event loop. The help document is
 * tried with a viewer, without one, and without even an extracted topic. Each recorder stands
 * before its harness and so outlives the window.
 */
#include "MainWindowHarness.h"
#include "gui/qt/CAboutDlg.h"
#include "platform/linux/FileSystem.h"
#include "scheduler/HelpTargets.h"
#include "settings/Version.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquist {
namespace {

// Takes the place of the desktop's handlers for the schemes it is registered for.
class CUrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit CUrlRecorder(const QStringList& schemes) : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes) {
            // Qt calls the handler by its method name through the meta-object system, so Open must
            // stay Q_INVOKABLE and keep taking one QUrl. A renamed method would still compile
            // here, but would receive nothing.
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~CUrlRecorder() override
    {
        // Handlers are registered for the whole process, not for one test. Left in place, they
        // would send a later test's URLs to an object that is gone.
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
    // The targets are compared as plain strings, while a QUrl may carry them escaped: "%20" in the
    // encoded form becomes a blank again here.
    return QUrl::fromPercentEncoding(url.toEncoded()).toStdString();
}

// Finds the action by its object name among the window's descendants. The assertion returns from
// this helper, not from the calling test, so a missing action is reported and the test goes on.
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
    // This has to be fatal, because the lines below index the list. The order of the URLs is that
    // of the three triggers.
    ASSERT_EQ(recorder.m_urls.size(), 3);
    EXPECT_EQ(Decoded(recorder.m_urls[0]), DonationPage());
    EXPECT_EQ(Decoded(recorder.m_urls[1]), BugReportTarget());
    EXPECT_EQ(Decoded(recorder.m_urls[2]), FeatureRequestTarget());
}

TEST(HelpMenu, AboutBoxIsBuiltAfreshEachTimeWithTheRunningVersion)
{
    std::string versionText;
    GetProgramVersionText(versionText);
    // The expected line is put together from the version read at run time, so a new version number
    // needs no change here.
    const QString expected
        = QStringLiteral("Velquist Version ") + QString::fromStdString(FormatVersionNumber(versionText));

    test::CMainWindowHarness harness;
    harness.m_fakes.files.m_programPath = ProgramPath(); // the help file lies beside the test program
    CQtMainWindow& window = harness.Window();
    QList<QPointer<CAboutDlg>> shown;
    for (int run = 0; run < 2; ++run) {
        // The About command does not return while its box is open, so the check is queued first
        // and runs in the box's event loop. Capturing by reference works because the lambda runs
        // before Trigger returns.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            shown << about;
            EXPECT_EQ(about->windowTitle(), QStringLiteral("About Velquist"));
            EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("versionText"))->text(), expected);
            EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("copyrightText"))->text().isEmpty());
            EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
            // Clicking OK ends the modal run, which lets the Trigger call below return.
            about->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        Trigger(window, "actionAbout");
    }
    ASSERT_EQ(shown.size(), 2);
    // A QPointer turns null when its object is destroyed, so two nulls show that neither box was
    // kept for reuse.
    EXPECT_TRUE(shown[0].isNull() && shown[1].isNull()); // each box is gone when its run ends
}

// The Help document goes to the help files of the services: to their viewer, else to the browser with the
// topic they extracted.
TEST(HelpDocument, TheHelpFileBesideTheProgramGoesToTheViewerElseItsExtractedTopicToTheBrowser)
{
    const std::string helpFile = "/opt/velquist/Velquist.chm";
    const std::string page = "/run/user/1000/velquist/help/gettingstarted.htm";
    struct Case {
        bool haveViewer;
        std::string extractedPage; // empty: the extraction fails
        std::vector<std::string> extracted;
        QList<QUrl> opened;
        std::size_t boxes; // a topic that shows nowhere is explained in a message box
    };
    // In the second case there is no viewer, so the topic is asked for as
    // "/opt/velquist/Velquist.chm::/gettingstarted.htm" and the page that comes back is opened as
    // a file URL. In the third the same request yields no page: nothing opens and one box appears.
    const Case cases[] = {
        {true, page, {}, {QUrl::fromLocalFile(QString::fromStdString(helpFile))}, 0},
        {false, page, {helpFile + "::/gettingstarted.htm"}, {QUrl::fromLocalFile(QString::fromStdString(page))}, 0},
        {false, "", {helpFile + "::/gettingstarted.htm"}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.haveViewer ? "viewer" : c.extractedPage.empty() ? "no viewer, no page" : "no viewer");
        // Both outcomes that open something use a local file URL, so one scheme catches the help
        // file and the extracted page alike.
        CUrlRecorder recorder({QStringLiteral("file")});
        test::CMainWindowHarness harness;
        // The help file is expected in the folder of this program path, which gives the name in
        // helpFile above.
        harness.m_fakes.files.m_programPath = "/opt/velquist/Velquist";
        harness.m_fakes.help.m_haveViewer = c.haveViewer;
        harness.m_fakes.help.m_page = c.extractedPage;
        Trigger(harness.Window(), "actionHelpDocument");
        EXPECT_EQ(harness.m_fakes.help.m_extracted, c.extracted);
        EXPECT_EQ(recorder.m_urls, c.opened);
        EXPECT_EQ(harness.m_boxes.Records().size(), c.boxes);
    }
}

} // namespace
} // namespace velquist

#include "HelpMenuTest.moc"
