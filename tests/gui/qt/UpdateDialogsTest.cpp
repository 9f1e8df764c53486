/*
 * Plays the user against the Qt update dialogs: first each dialog alone, then from a worker thread
 * through the bridge to the GUI thread, then the progress dialog in front of the update engine
 * with scripted fakes behind it. A modal call blocks the test, so the user's action is armed
 * beforehand with WhenModal and runs from a timer inside the dialog's own loop. Tests with a
 * worker keep the GUI loop turning with RunUntil, because the worker waits for answers that only
 * this loop can produce. They join the worker afterwards and only then compare its results.
 */
#include "VelquistConfig.h"
#include "gui/qt/CInstallSave.h"
#include "gui/qt/CProxyAuthenticateDlg.h"
#include "gui/qt/CQtUpdateDialogs.h"
#include "gui/qt/CUpdateProgressDlg.h"
#include "gui/qt/GuiThread.h"
#include "platform/fake/CFakeProgramCopies.h"
#include "platform/fake/CFakeUpdateServices.h"
#include "support/MinisignTestKey.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "update/CGuiThreadViews.h"
#include "update/CInternetUpdate.h"
#include "update/CUpdateProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace velquist {
namespace {

// Runs action on the dialog once it has become the modal window.
void WhenModal(const std::function<void(QWidget&)>& action)
{
    // Arm this before the modal call. The timer has no parent and outlives this function; it goes
    // away by itself after it has met a visible modal window.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
            // Stopped before the action, so that an action which runs a loop of its own is not
            // entered a second time. The timer is still emitting its signal here, hence
            // deleteLater.
            timer->stop();
            timer->deleteLater();
            action(*modal);
        }
    });
    timer->start(10);
}

void PressKey(QWidget& dialog, Qt::Key key)
{
    // Sent straight to the dialog and handled before sendEvent returns, whichever child has the
    // focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

void Type(QWidget& dialog, const char* box, const char* text)
{
    // The box is found by its object name and must exist, since the result is used unchecked.
    dialog.findChild<QLineEdit*>(QLatin1String(box))->setText(QLatin1String(text));
}

QPushButton* Button(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

TEST(InstallSaveTest, DefaultsAndTheFourWaysOut)
{
    // The result tells only which choice was made: Enter counts as the first button (1), Escape as
    // the second (0).
    const struct {
        const char* name;
        std::function<void(QWidget&)> action;
        int result;
    } ways[] = {
        {"first button", [](QWidget& d) { Button(d, "firstButton")->click(); }, 1},
        {"second button", [](QWidget& d) { Button(d, "secondButton")->click(); }, 0},
        {"Enter", [](QWidget& d) { PressKey(d, Qt::Key_Return); }, 1},
        {"Escape", [](QWidget& d) { PressKey(d, Qt::Key_Escape); }, 0},
    };
    for (const auto& way : ways) {
        CInstallSave dialog;
        QString texts;
        // The texts are read while the dialog is open. Nothing has set them, so they are the
        // dialog's defaults.
        WhenModal([&](QWidget& d) {
            texts = Button(d, "firstButton")->text() + QLatin1Char('|') + Button(d, "secondButton")->text()
                + QLatin1Char('|') + d.findChild<QLabel*>(QStringLiteral("messageText"))->text();
            way.action(d);
        });
        EXPECT_EQ(dialog.DoModal(), way.result) << way.name;
        EXPECT_EQ(texts, QStringLiteral("Install|OK|Update Retrieved")) << way.name;
    }
}

TEST(ProxyAuthenticateDlgTest, KeepsWhatWasTypedWhicheverWayItEnds)
{
    // Three results for five ways: accepting gives 0, the Cancel button 1, and dismissing by
    // Escape or the close box 2.
    const struct {
        const char* name;
        std::function<void(QWidget&)> action;
        int result;
    } ways[] = {
        {"OK", [](QWidget& d) { Button(d, "okButton")->click(); }, 0},
        {"Enter", [](QWidget& d) { PressKey(d, Qt::Key_Return); }, 0},
        {"Cancel button", [](QWidget& d) { Button(d, "cancelButton")->click(); }, 1},
        {"Escape", [](QWidget& d) { PressKey(d, Qt::Key_Escape); }, 2},
        {"close box", [](QWidget& d) { d.close(); }, 2},
    };
    for (const auto& way : ways) {
        CProxyAuthenticateDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Proxy authentication required"));
        // Both boxes are filled before every way out, so the members must hold the text even when
        // the prompt was cancelled or closed.
        WhenModal([&](QWidget& d) {
            Type(d, "usernameEdit", "alice");
            Type(d, "passwordEdit", "pw");
            way.action(d);
        });
        EXPECT_EQ(dialog.exec(), way.result) << way.name;
        EXPECT_EQ(dialog.m_editUsername, QStringLiteral("alice")) << way.name;
        EXPECT_EQ(dialog.m_editPassword, QStringLiteral("pw")) << way.name;
    }
}

// Spins the GUI thread's loop until done holds.
void RunUntil(const std::function<bool()>& done)
{
    // Has no time limit: it returns only once done holds, and done is first asked after 5 ms, even
    // if it holds already.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
}

// The Qt dialogs reached from a worker through the core's bridge.
struct CBridge {
    // Members are built in this order: dialogs needs copies, and views needs gui, boxes, dialogs
    // and cancel, so it stays last.
    CQtGuiThread gui;
    CFakeMessageBox boxes;
    CFakeProgramCopies copies;
    CQtUpdateDialogs dialogs {copies};
    std::shared_ptr<CCancellation> cancel = std::make_shared<CCancellation>();
    CGuiThreadViews views {UpdateViews {gui, boxes, dialogs}, cancel};
};

TEST(GuiBridgeTest, AWorkerWaitsForTheDialogsTheGuiThreadShows)
{
    CBridge bridge;
    // -5 is none of the answers, so a call that never returned one cannot pass for a result.
    std::atomic<int> installSave {-5};
    // Not atomic: the worker writes it before it sets done, and this thread reads it only after
    // the join.
    ProxyCredentialsAnswer proxy;
    std::atomic<bool> done {false};
    WhenModal([](QWidget& d) {
        EXPECT_EQ(Button(d, "firstButton")->text(), QStringLiteral("Yes"));
        Button(d, "secondButton")->click();
        // Armed after the click has ended the first dialog, so this timer meets the proxy prompt
        // that the worker asks for next.
        WhenModal([](QWidget& p) {
            Type(p, "usernameEdit", "bob");
            Button(p, "cancelButton")->click();
        });
    });
    std::thread worker([&] {
        installSave = bridge.views.RunInstallSave({"Yes", "No", "A new Velquist (V1.007) is available"});
        proxy = bridge.views.RunProxyCredentials();
        done = true;
    });
    // A join at this point would deadlock: the worker waits for a dialog that this thread has to
    // show.
    RunUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(installSave, 0);
    EXPECT_EQ(proxy.result, 1);
    EXPECT_EQ(proxy.username, "bob");
}

TEST(GuiBridgeTest, ACancelReleasesAWorkerWhoseQuestionIsOpen)
{
    CBridge bridge;
    std::atomic<int> answer {-5};
    std::atomic<bool> done {false};
    // The order matters. A rejected dialog alone answers 0, as Escape does; with the cancel set
    // first, the worker gets -1 instead.
    WhenModal([&](QWidget& d) {
        bridge.cancel->Cancel(); // the window is closing, and closes what is open over it
        qobject_cast<QDialog*>(&d)->reject();
    });
    std::thread worker([&] {
        answer = bridge.views.RunInstallSave({"Install", "Save As", "Velquist update retrieved"});
        done = true;
    });
    RunUntil([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, -1); // not the answer of the rejected dialog
    // Runs on the GUI thread with no WhenModal armed, so a dialog that did open would hold the
    // test here.
    EXPECT_EQ(bridge.views.RunInstallSave({}), -1); // and nothing more is shown
}

TEST(GuiBridgeTest, CloseApplicationWindowsClosesOnlyTitledWindowsAndAsksTheOtherCopies)
{
    CBridge bridge;
    // False with no titled window open and no other copy running; one running copy is enough to
    // turn it true.
    EXPECT_FALSE(bridge.dialogs.CloseApplicationWindows(config::kAppTitle));
    bridge.copies.m_running = 1;
    EXPECT_TRUE(bridge.dialogs.CloseApplicationWindows(config::kAppTitle)) << "another copy alone was asked";
    QWidget titled;
    titled.setWindowTitle(QString::fromUtf8(config::kAppTitle));
    titled.show();
    QWidget untitled;
    untitled.show();
    QWidget other;
    // One trailing blank makes it a different title, so the window stays: titles are compared
    // whole, not by their beginning.
    other.setWindowTitle(QString::fromUtf8(config::kAppTitle) + QLatin1Char(' '));
    other.show();
    std::atomic<bool> result {false};
    std::atomic<bool> done {false};
    std::thread worker([&] {
        result = bridge.views.CloseApplicationWindows(config::kAppTitle);
        done = true;
    });
    RunUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(titled.isVisible());
    EXPECT_TRUE(untitled.isVisible());
    EXPECT_TRUE(other.isVisible());
    // One for each of the three calls, including the first, when no other copy was running.
    EXPECT_EQ(bridge.copies.m_asked, 3);
}

// The engine with fakes behind it and the real progress dialog in front, on this (the GUI) thread.
class UpdateProgressDlgTest : public ::testing::Test {
protected:
    // Brings the engine to the point where a newer build is wanted: own version 1006, 1007 on the
    // server, and the question answered with 1.
    UpdateProgressDlgTest()
    {
        m_engine.SetUrlDescriptors("1006");
        m_fakes.http.Script({200, "1007"});
        m_fakes.dialogs.m_installSaveAnswers = {1};
        bool wanted = false;
        m_engine.BeginCheckForUpdate([&wanted](bool w) { wanted = w; });
        RunUntil([&] { return wanted; });
        // Forgets the question asked above, so that a test finds only its own.
        m_fakes.dialogs.m_installSaveAsked.clear();
    }

    test::CTempDir m_dir;
    test::TestKey m_key;
    CFakeUpdateServices m_fakes;
    CQtGuiThread m_gui;
    // Built from the members above it, so it comes last and is destroyed first.
    CInternetUpdate m_engine {m_fakes.Ports(), m_fakes.utility, UpdateViews {m_gui, m_fakes.boxes, m_fakes.dialogs},
                              RetrievalSettings {m_dir.Path() + "/", m_dir / "Velquist", m_key.PublicLine()}};
};

TEST_F(UpdateProgressDlgTest, ShowsTheWorkersProgressWhileHiddenAndEndsOnItsClose)
{
    const std::string build(20000, 'b');
    m_fakes.http.Script({200, build}); // the size probe
    m_fakes.http.Script({200, m_key.Sign(build, test::Trusted("1.0.0.7"))});
    m_fakes.http.Script({200, build});
    m_fakes.dialogs.m_installSaveAnswers = {0}; // Save As, then no path
    std::atomic<bool> hidden {false};
    // Holds a read that ends between 4096 and 20000 bytes until Hide was pressed, so the last
    // progress arrives at a hidden dialog.
    m_fakes.http.m_onRead = [&hidden](long long delivered) {
        while (delivered > 4096 && delivered < 20000 && !hidden) {
            std::this_thread::yield();
        }
    };
    CUpdateProgressDlg dialog;
    CUpdateProgress progress(m_engine);
    WhenModal([&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Velquist Updater"));
        Button(d, "hideButton")->click();
        hidden = true;
    });
    // The result is 2 after a finished run and after a cancel alike; CancelledByUser tells them
    // apart.
    EXPECT_EQ(progress.DoModal(dialog), 2);
    EXPECT_FALSE(progress.CancelledByUser());
    // 20000 / 1024 is 19.5, shown as 19 for both numbers.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("statusText"))->text(),
              QStringLiteral("19KB of 19KB downloaded"));
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 10000);
    EXPECT_FALSE(Button(dialog, "hideButton")->isEnabled());
    EXPECT_EQ(m_fakes.dialogs.m_saveAsked.size(), 1U);
    EXPECT_EQ(m_engine.Result(), UpdateResult::NothingSaved);
}

TEST_F(UpdateProgressDlgTest, CancelEndsAStalledRequestAndAFailedOpeningEndsAtOnce)
{
    CFakeHttpClient::Response stalled {200, "x"};
    stalled.stall = true;
    m_fakes.http.Script({200, "x"}); // the size probe
    m_fakes.http.Script(stalled); // the signature never comes
    {
        CUpdateProgressDlg dialog;
        CUpdateProgress progress(m_engine);
        WhenModal([](QWidget& d) { Button(d, "cancelButton")->click(); });
        EXPECT_EQ(progress.DoModal(dialog), 2);
        EXPECT_TRUE(progress.CancelledByUser());
        EXPECT_TRUE(m_engine.CancelRequested());
    }
    // The engine is idle as soon as this returns, although the signature request had stalled.
    m_engine.Cancel();
    EXPECT_FALSE(m_engine.Busy());

    // Never given its URL descriptors, so the opening fails: the result is 1, the dialog stays
    // hidden and one message box explains it.
    CInternetUpdate other(m_fakes.Ports(), m_fakes.utility, UpdateViews {m_gui, m_fakes.boxes, m_fakes.dialogs},
                          RetrievalSettings {});
    CUpdateProgressDlg dialog;
    EXPECT_EQ(CUpdateProgress(other).DoModal(dialog), 1);
    EXPECT_FALSE(dialog.isVisible());
    // Exactly one record also shows that the cancel above brought up no message box.
    ASSERT_EQ(m_fakes.boxes.Records().size(), 1U);
    EXPECT_EQ(m_fakes.boxes.Records()[0].text, "URL descriptors are not valid, Update cannot continue.");
}

} // namespace
} // namespace velquist
