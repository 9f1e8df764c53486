#include "platform/fake/CFakeProgressView.h"
#include "platform/fake/CFakeUpdateServices.h"
#include "support/MinisignTestKey.h"
#include "support/TempFiles.h"
#include "support/TestSupport.h"
#include "update/CInternetUpdate.h"
#include "update/CUpdateProgress.h"
#include "views/IMessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace velquist {
namespace {

using Response = CFakeHttpClient::Response;

// The progress dialog's logic on a fake window, over an engine whose check found 1007 and was answered Yes.
// The test's thread is the GUI thread; the retrieval runs on the engine's worker.
class UpdateProgressTest : public ::testing::Test {
protected:
    UpdateProgressTest()
    {
        std::filesystem::create_directories(m_temp);
        m_engine.SetUrlDescriptors("1006");
        m_fakes.http.Script({200, "1007\n"});
        m_fakes.dialogs.m_installSaveAnswers = {1};
        std::optional<bool> wanted;
        m_engine.BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
        EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return wanted.has_value(); }));
        EXPECT_EQ(wanted, true);
    }

    // The retrieval waits for a signature that never comes, so the dialog stays open until it is ended.
    void Stall()
    {
        Response stalled {200, "x"};
        stalled.stall = true;
        m_fakes.http.Script({200, "x"}); // the size probe
        m_fakes.http.Script(stalled);
    }

    test::CTempDir m_dir;
    const std::string m_temp = m_dir / "private";
    test::TestKey m_key;
    CFakeUpdateServices m_fakes;
    CInternetUpdate m_engine {m_fakes.Ports(), m_fakes.utility, m_fakes.Views(),
                              RetrievalSettings {m_temp + "/", m_dir / "Velquist", m_key.PublicLine()}};
    CFakeProgressView m_window;
    CUpdateProgress m_progress {m_engine};
};

TEST_F(UpdateProgressTest, TheRetrievalFillsTheWindowAndEndsItOnce)
{
    const std::string build(20000, 'b');
    m_fakes.http.Script({200, build}); // the size probe
    m_fakes.http.Script({200, m_key.Sign(build, test::Trusted("1.0.0.7"))});
    m_fakes.http.Script({200, build});
    m_fakes.dialogs.m_installSaveAnswers = {0}; // Save As, then no path
    m_window.m_whileOpen = [this](CFakeProgressView& window) {
        EXPECT_TRUE(m_fakes.gui.PumpUntil([&] { return !m_engine.Busy(); }));
        EXPECT_TRUE(window.m_hideShown);
    };

    EXPECT_EQ(m_progress.DoModal(m_window), IDCANCEL);
    EXPECT_FALSE(m_progress.CancelledByUser());
    EXPECT_EQ(m_window.m_endings, std::vector<int>({IDCANCEL}));
    EXPECT_EQ(m_window.m_title, "Velquist Updater");
    EXPECT_EQ(m_window.m_range, 10000);
    EXPECT_EQ(m_window.m_statusText, "19KB of 19KB downloaded");
    ASSERT_FALSE(m_window.m_positions.empty());
    EXPECT_EQ(m_window.m_positions.front(), 0);
    EXPECT_EQ(m_window.m_positions.back(), 10000);
    EXPECT_FALSE(m_window.m_hideEnabled);
    EXPECT_EQ(m_engine.Result(), UpdateResult::NothingSaved);
}

// Cancel, Escape or the close box: the run ends once as the user's, however often they come or whatever the
// retrieval asks after it.
TEST_F(UpdateProgressTest, CancelEndsTheRunOnceAndStopsTheRetrieval)
{
    Stall();
    m_window.m_whileOpen = [](CFakeProgressView& window) {
        window.Progress().OnCancel();
        window.Progress().OnCancel();
        window.Progress().Close();
        window.Progress().ShowAgain();
    };

    EXPECT_EQ(m_progress.DoModal(m_window), IDCANCEL);
    EXPECT_TRUE(m_progress.CancelledByUser());
    EXPECT_TRUE(m_engine.CancelRequested());
    EXPECT_EQ(m_window.m_endings, std::vector<int>({IDCANCEL}));
    EXPECT_TRUE(m_window.m_shows.empty());
    m_engine.Cancel();
    EXPECT_FALSE(m_engine.Busy());
}

// Hide takes the window away while the run goes on; only the retrieval brings it back, and only once.
TEST_F(UpdateProgressTest, HiddenWindowComesBackOnceWhenTheRetrievalAsks)
{
    Stall();
    m_window.m_whileOpen = [](CFakeProgressView& window) {
        CUpdateProgress& progress = window.Progress();
        progress.ShowAgain(); // not hidden: nothing to do
        progress.OnHide();
        EXPECT_TRUE(progress.Hidden());
        progress.ShowAgain();
        progress.ShowAgain();
        EXPECT_FALSE(progress.Hidden());
        progress.OnHide();
        progress.OnCancel();
        progress.ShowAgain(); // the run has ended
    };

    m_progress.DoModal(m_window);
    EXPECT_EQ(m_window.m_shows, std::vector<bool>({false, true, false}));
}

TEST_F(UpdateProgressTest, PositionsAreKeptInTheBarsRange)
{
    Stall();
    const std::vector<std::pair<int, int>> cases {{0, 0}, {5000, 5000}, {10000, 10000}, {10240, 10000}, {-1, 0}};
    m_window.m_whileOpen = [&cases](CFakeProgressView& window) {
        for (const auto& [asked, shown] : cases) {
            SCOPED_TRACE(asked);
            window.Progress().SetProgressPos(asked);
            EXPECT_EQ(window.m_positions.back(), shown);
            EXPECT_EQ(window.Progress().Position(), shown);
        }
        window.Progress().OnCancel();
    };
    m_progress.DoModal(m_window);
}

// An opening that fails ends the run with IDOK before anything is fetched, and Hide never shows.
TEST_F(UpdateProgressTest, FailedOpeningEndsWithNothingStarted)
{
    CInternetUpdate unset(m_fakes.Ports(), m_fakes.utility, m_fakes.Views(), RetrievalSettings {});
    CUpdateProgress progress(unset);
    bool ranOpen = false;
    m_window.m_whileOpen = [&ranOpen](CFakeProgressView&) { ranOpen = true; };

    EXPECT_EQ(progress.DoModal(m_window), IDOK);
    EXPECT_FALSE(ranOpen);
    EXPECT_FALSE(progress.CancelledByUser());
    EXPECT_FALSE(m_window.m_hideShown);
    EXPECT_FALSE(unset.Busy());
    ASSERT_EQ(m_fakes.boxes.Records().size(), 1U);
    EXPECT_EQ(m_fakes.boxes.Records()[0].text, "URL descriptors are not valid, Update cannot continue.");
}

} // namespace
} // namespace velquist
