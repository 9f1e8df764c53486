#include "app/CVelquistApp.h"
#include "platform/fake/CFakeGuiThread.h"
#include "platform/fake/CFakeMainWindowView.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "presenters/CVelquistDlg.h"
#include "settings/Registry.h"
#include "update/SelfInstall.h"
#include "views/IFrontEnd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace velquist {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A front end that counts the main windows it made and the ends it was asked for.
class CFakeFrontEnd final : public IFrontEnd {
public:
    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_dialogs; }
    IGuiThread& GuiThread() override { return m_gui; }
    std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) override
    {
        ++m_windows;
        auto view = std::make_unique<CFakeMainWindowView>();
        view->m_whileOpen = m_session;
        view->m_onEnd = std::move(onEnd);
        m_lastView = view.get();
        return view;
    }
    void Quit() override { ++m_quits; }

    CFakeMessageBox m_boxes;
    CFakeUpdateDialogs m_dialogs;
    CFakeGuiThread m_gui;
    std::function<void(CFakeMainWindowView&)> m_session;
    CFakeMainWindowView* m_lastView = nullptr;
    int m_windows = 0;
    int m_quits = 0;
};

class AppTest : public ::testing::Test {
protected:
    CFakeServices m_fakes;
    CFakeFrontEnd m_frontEnd;
};

TEST_F(AppTest, UpdaterModeOpensNoWindowWritesNoLogAndLeavesTheStaleDownload)
{
    const std::string stale = "/run/user/1000/velquist/VelquistDownload";
    m_fakes.store.SetString(kSettingsKey, kDownloadLocation, stale);
    m_fakes.files.m_files.insert(stale);
    for (const auto& [name, commandLine] : {std::pair {"VelquistDownload", ""}, std::pair {"Velquist", "-download"}}) {
        CVelquistApp app(m_fakes.services, m_frontEnd, name, commandLine);
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.Mode(), RunMode::Updater);
    }
    EXPECT_EQ(m_frontEnd.m_windows, 0);
    EXPECT_THAT(m_fakes.startupLog.m_created, IsEmpty());
    EXPECT_THAT(m_fakes.files.m_deleted, IsEmpty());
    EXPECT_EQ(m_fakes.http.Sends().size(), 0U); // no update check
    EXPECT_EQ(m_fakes.powerOff.Requests(), 0);
    // The self-install ran: without RunLocation it reports and installs nothing.
    EXPECT_FALSE(m_frontEnd.m_boxes.Records().empty());
}

TEST_F(AppTest, NormalModeLogsDeletesTheStaleDownloadThenRunsTheWindow)
{
    const std::string stale = "/run/user/1000/velquist/VelquistDownload";
    const struct {
        const char* name;
        bool exists;
        bool held;
        bool deleted;
    } cases[] = {
        {"left over", true, false, true},
        {"held open by another process", true, true, false},
        {"already gone", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeServices fakes;
        fakes.store.SetString(kSettingsKey, kDownloadLocation, stale);
        if (c.exists) {
            fakes.files.m_files.insert(stale);
        }
        if (c.held) {
            fakes.files.m_held.insert(stale);
        }
        CFakeFrontEnd frontEnd;
        int sessions = 0; // the window is gone when InitInstance returns: count its runs while it lives
        frontEnd.m_session = [&sessions](CFakeMainWindowView&) { ++sessions; };
        CVelquistApp app(fakes.services, frontEnd, "Velquist", "");
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.Mode(), RunMode::Normal);
        EXPECT_THAT(fakes.startupLog.m_created, ElementsAre(fakes.files.m_tempFolder + "Velquist.log"));
        EXPECT_EQ(fakes.files.m_deleted.size(), c.deleted ? 1U : 0U);
        EXPECT_EQ(fakes.store.Text(kSettingsKey, kDownloadLocation), stale); // the value stays
        EXPECT_EQ(frontEnd.m_windows, 1);
        EXPECT_EQ(sessions, 1);
    }
}

TEST_F(AppTest, NormalModeRemovesADownloadThatAnEarlierRunLeftBehind)
{
    // A download cut off by a crash or a lost connection, and its signature: no DownloadLocation names them.
    const std::string download = m_fakes.files.m_tempFolder + kDownloadFileName;
    m_fakes.files.m_files = {download, download + kSignatureSuffix, m_fakes.files.m_tempFolder + "Velquist.log"};
    CVelquistApp app(m_fakes.services, m_frontEnd, "Velquist", "");
    app.InitInstance();
    EXPECT_THAT(m_fakes.files.m_deleted, ElementsAre(download, download + kSignatureSuffix));
    // Updater mode is that very download running: it leaves it alone.
    m_fakes.files.m_files = {download, download + kSignatureSuffix};
    m_fakes.files.m_deleted.clear();
    CVelquistApp updater(m_fakes.services, m_frontEnd, "VelquistDownload", "");
    updater.InitInstance();
    EXPECT_THAT(m_fakes.files.m_deleted, IsEmpty());
}

TEST_F(AppTest, TheCloseBoxAndTerminateEndTheProgramAlike)
{
    // The close box runs the end the application gave the window; the system's request calls it directly.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "terminate");
        CFakeFrontEnd frontEnd;
        CVelquistApp* running = nullptr;
        frontEnd.m_session = [&](CFakeMainWindowView& view) {
            ASSERT_NE(running->MainWindow(), nullptr);
            view.Dialog().OnStartTimer();
            ASSERT_TRUE(view.Dialog().IsTimerRunning());
            if (closeBox) {
                ASSERT_TRUE(view.m_onEnd);
                view.m_onEnd();
            } else {
                running->OnTerminate();
            }
            EXPECT_FALSE(view.Dialog().IsTimerRunning());
            EXPECT_FALSE(view.m_tray.Present());
            EXPECT_FALSE(view.Timer(CVelquistDlg::kScheduleTimer));
            EXPECT_EQ(frontEnd.m_quits, 1); // every loop ends, a dialog's included
        };
        CVelquistApp app(m_fakes.services, frontEnd, "Velquist", "");
        running = &app;
        app.InitInstance();
        EXPECT_EQ(frontEnd.m_quits, 1);
        EXPECT_EQ(app.MainWindow(), nullptr);
    }

    // In updater mode there is no window: the loops end all the same.
    CVelquistApp updater(m_fakes.services, m_frontEnd, "VelquistDownload", "");
    updater.OnTerminate();
    EXPECT_EQ(m_frontEnd.m_quits, 1);
}

} // namespace
} // namespace velquist
