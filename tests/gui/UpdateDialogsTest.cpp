/*
 * Exercises the real Qt update dialogs, alone and through the bridge by which a worker thread asks
 * for them. A modal call blocks its caller, so a test first arms an action with WhenModal and then
 * opens the dialog, whose own loop runs the action. Where a worker makes the call, the GUI thread
 * must keep a loop turning, in RunUntil or DoModal, until the worker is finished.
 */
#include "VelquistConfig.h"
#include "ports/IUpdateDialogs.h"
#include "gui/qt/CInstallSave.h"
#include "update/CInternetUpdate.h"
#include "gui/qt/CProxyAuthenticateDlg.h"
#include "gui/qt/CQtUpdateDialogs.h"
#include "gui/qt/CUpdateProgressDlg.h"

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
    // On the heap because it must outlive this call: it fires later, inside the modal loop the
    // caller is about to enter.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
            // Stopped before the action, so that the action runs once even if it spins a loop;
            // deleteLater because the timer is still emitting its signal here.
            timer->stop();
            timer->deleteLater();
            action(*modal);
        }
    });
    timer->start(10);
}

void PressKey(QWidget& dialog, Qt::Key key)
{
    // sendEvent delivers before it returns and goes straight to the dialog, whatever has the
    // focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

void Type(QWidget& dialog, const char* box, const char* text)
{
    dialog.findChild<QLineEdit*>(QLatin1String(box))->setText(QLatin1String(text));
}

QPushButton* Button(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

TEST(InstallSaveTest, DefaultsAndTheFourWaysOut)
{
    // Enter must give the first button's 1, Escape the second button's 0.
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
        WhenModal([&](QWidget& d) {
            // Read before the action closes the dialog.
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
    // Here 0 means accepted, the reverse of CInstallSave, and the Cancel button's 1 differs from
    // the 2 of Escape and the close box.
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
        WhenModal([&](QWidget& d) {
            Type(d, "usernameEdit", "alice");
            Type(d, "passwordEdit", "pw");
            way.action(d);
        });
        EXPECT_EQ(dialog.exec(), way.result) << way.name;
        // The fields are filled on all five ways out, so a caller must go by the result, not by
        // whether they hold text.
        EXPECT_EQ(dialog.m_editUsername, QStringLiteral("alice")) << way.name;
        EXPECT_EQ(dialog.m_editPassword, QStringLiteral("pw")) << way.name;
    }
}

// Spins the GUI thread's loop until done holds.
void RunUntil(const std::function<bool()>& done)
{
    // A loop rather than a plain wait, because this thread shows the dialogs the worker asks for.
    // The condition is polled from inside the loop, since quit() before exec() would have no
    // effect.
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

TEST(GuiBridgeTest, AWorkerWaitsForTheDialogsTheGuiThreadShows)
{
    CQtUpdateDialogs dialogs("no-such-program-velquist");
    // -5 is none of the dialogs' results, so a value the worker never wrote fails the checks.
    std::atomic<int> installSave {-5};
    std::atomic<int> proxy {-5};
    std::string username;
    std::atomic<bool> done {false};
    WhenModal([](QWidget& d) {
        EXPECT_EQ(Button(d, "firstButton")->text(), QStringLiteral("Yes"));
        Button(d, "secondButton")->click();
        // Armed only after the first question has been answered, so that it acts on the proxy
        // dialog.
        WhenModal([](QWidget& p) {
            Type(p, "usernameEdit", "bob");
            Button(p, "cancelButton")->click();
        });
    });
    std::thread worker([&] {
        installSave = dialogs.RunInstallSave({"Yes", "No", "A new Velquist (V1.007) is available"});
        std::string password;
        proxy = dialogs.RunProxyCredentials(username, password);
        done = true;
    });
    RunUntil([&] { return done.load(); });
    // username is a plain string, so it is read only after the join.
    worker.join();
    EXPECT_EQ(installSave, 0);
    EXPECT_EQ(proxy, 1);
    EXPECT_EQ(username, "bob");
}

TEST(GuiBridgeTest, CloseApplicationWindowsClosesOnlyTitledWindows)
{
    CQtUpdateDialogs dialogs("no-such-program-velquist");
    // Called on the GUI thread itself, while no window bears the title: nothing to close gives
    // false.
    EXPECT_FALSE(dialogs.CloseApplicationWindows());
    QWidget titled;
    titled.setWindowTitle(QString::fromUtf8(config::kAppTitle));
    titled.show();
    QWidget untitled;
    untitled.show();
    QWidget other;
    // One trailing space is enough to be spared: the title has to match exactly.
    other.setWindowTitle(QString::fromUtf8(config::kAppTitle) + QLatin1Char(' '));
    other.show();
    std::atomic<bool> result {false};
    std::atomic<bool> done {false};
    std::thread worker([&] {
        result = dialogs.CloseApplicationWindows();
        done = true;
    });
    RunUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(titled.isVisible());
    EXPECT_TRUE(untitled.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST(UpdateProgressDlgTest, ShowsTheWorkersProgressWhileHiddenAndEndsOnItsClose)
{
    CInternetUpdate engine;
    engine.AllocateTransferBuffer();
    CUpdateProgressDlg dialog(engine);
    engine.SetProgressView(dialog.View());
    std::thread worker;
    std::atomic<bool> hidden {false};
    dialog.SetInitHandler([&](CUpdateProgressDlg& d) {
        d.ShowHideButton();
        worker = std::thread([&] {
            IProgressView& view = *engine.ProgressView();
            // The last round leaves 20000 / 1024 = 19 in the text and 20000 / 2 = 10000 on the
            // bar, as checked below.
            for (int i = 1; i <= 20000; ++i) {
                view.SetStatusText(std::to_string(i / 1024) + "KB of 19KB downloaded");
                view.SetProgressPos(i / 2);
                // Holds the worker at step 100 until Hide has been clicked, so that the other
                // 19900 updates come after it.
                if (i == 100) {
                    while (!hidden) {
                        std::this_thread::yield();
                    }
                }
            }
            // Close comes last, because it is what ends the dialog and lets DoModal return.
            view.ShowAgain();
            view.DisableHide();
            view.Close();
        });
        return true;
    });
    WhenModal([&](QWidget& d) {
        Button(d, "hideButton")->click();
        hidden = true;
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    worker.join();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("statusText"))->text(),
              QStringLiteral("19KB of 19KB downloaded"));
    EXPECT_EQ(dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 10000);
    EXPECT_FALSE(Button(dialog, "hideButton")->isEnabled());
    EXPECT_EQ(engine.m_transferBuffer, nullptr);
}

TEST(UpdateProgressDlgTest, CancelSetsTheFlagAndAFailedOpeningEndsAtOnce)
{
    CInternetUpdate engine;
    {
        CUpdateProgressDlg dialog(engine);
        WhenModal([](QWidget& d) { Button(d, "cancelButton")->click(); });
        EXPECT_EQ(dialog.DoModal(), 2);
        // DoModal gives 2 for a close by the worker as well; the engine's flag is what marks a
        // cancel.
        EXPECT_TRUE(engine.CancelRequested());
    }
    CInternetUpdate other;
    CUpdateProgressDlg dialog(other);
    // No WhenModal is armed: after false from the handler, DoModal has to return by itself, with
    // 1.
    dialog.SetInitHandler([](CUpdateProgressDlg&) { return false; });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace velquist
