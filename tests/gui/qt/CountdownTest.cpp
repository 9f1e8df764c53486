/*
 * Follows a schedule from Start through the warning to a power-off or an abort, with a fake clock,
 * tray and power-off in place of the real ones. Tests move time by advancing the clock and then
 * firing a tick by hand: kScheduleTimer brings the chosen moment, kCountdownTimer refreshes the
 * time left and kShutdownTimer carries out the action. CountdownWindowTest adds access to the
 * separate countdown window and reuses the same steps.
 */
#include "MainWindowHarness.h"
#include "settings/Registry.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velquist {
namespace {

// The main window with a tray and a power-off request that only record, driven tick by tick.
class CountdownTest : public ::testing::Test, protected test::CMainWindowHarness {
protected:
    // Stored as text before the window is first used; it is the source of the 20 seconds expected
    // throughout.
    CountdownTest() { m_fakes.store.SetString(kSettingsKey, kEditWarn, "20"); }

    // Start (the window hides to the tray), then the first tick at or after the chosen moment.
    void StartAndArrive()
    {
        Logic().OnStartTimer();
        ASSERT_TRUE(Logic().IsTimerRunning());
        // The clock has to move before the tick, which acts only if the chosen moment has come.
        m_fakes.clock.Advance(65);
        Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    }

    template<typename T> T* Child(const char* name) { return Window().findChild<T*>(QLatin1String(name)); }
    QString StatusLine() { return Child<QLabel>("statusLine")->text(); }
    // Ready for another schedule: both timers off, Start and the pickers usable, Stop not. An
    // abort, a stop and a refusal must all leave this state.
    bool Idle()
    {
        return !Logic().IsTimerRunning() && !Window().IsTimerActive(CVelquistDlg::kScheduleTimer)
            && !Window().IsTimerActive(CVelquistDlg::kShutdownTimer) && Child<QPushButton>("startButton")->isEnabled()
            && !Child<QPushButton>("stopButton")->isEnabled() && Child<QDateEdit>("datePicker")->isEnabled()
            && Child<QDateTimeEdit>("timePicker")->isEnabled();
    }
    CFakePowerOff& m_powerOff = m_fakes.powerOff;
    CFakeRegistryStore& m_store = m_fakes.store;
};

TEST_F(CountdownTest, WarningThenPowerOffWhileTheWindowStaysInTheTray)
{
    StartAndArrive();
    EXPECT_FALSE(Window().isVisible());
    // The fake tray records a call as its name and arguments joined by '|'; the last is the 20
    // seconds in milliseconds.
    EXPECT_EQ(m_tray.Calls().back(),
              "ShowTrayBalloon Velquist by Brellik Software|Shutdown will be initiated in 20 "
              "seconds.  Click here to abort|20000");
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown in 20 seconds..."));
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    EXPECT_EQ(m_powerOff.Requests(), 0);

    // The clock has not moved since the warning: the tick itself sets off the power-off, so firing
    // it stands for the 20 seconds running out.
    Logic().OnTimer(CVelquistDlg::kShutdownTimer);
    EXPECT_EQ(m_powerOff.Requests(), 1);
    EXPECT_FALSE(m_tray.Present());
    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(m_boxes.Records().empty());
}

TEST_F(CountdownTest, BalloonClickDuringTheCountdownAborts)
{
    StartAndArrive();
    m_tray.Fire(TrayEvent::BalloonClick);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown aborted as requested"));
    EXPECT_EQ(m_powerOff.Requests(), 0);

    // A new schedule hides the window again, and the icon brings it back.
    Child<QDateTimeEdit>("timePicker")->setTime(QTime(14, 5, 0));
    Logic().OnStartTimer();
    EXPECT_FALSE(Window().isVisible());
    // Unlike the balloon, the icon only shows the window; the schedule runs on.
    m_tray.Fire(TrayEvent::IconLeftClick);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Logic().IsTimerRunning());
}

TEST_F(CountdownTest, StopDuringTheCountdownThenAClickOnTheOldBalloon)
{
    StartAndArrive();
    m_tray.Fire(TrayEvent::IconLeftClick); // brought back from the tray during the countdown
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    Child<QPushButton>("stopButton")->click();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown timer stopped as requested."));

    // Hidden by hand, so that its return can be put down to the click. A late click on the balloon
    // still shows the window and reports an abort, though nothing is left to stop.
    Window().hide();
    m_tray.Fire(TrayEvent::BalloonClick);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown aborted as requested"));
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

TEST_F(CountdownTest, CloseDuringTheCountdownEndsWithoutPowerOff)
{
    StartAndArrive();
    Window().close();
    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    EXPECT_FALSE(m_tray.Present());
    // Lets anything queued by the close run, so that a late power-off request would be counted.
    QApplication::processEvents();
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

TEST_F(CountdownTest, WarningOffPowersOffAtTheNextTick)
{
    // A stored 1 turns the warning off.
    m_store.SetDword(kSettingsKey, kCheckWarn, 1);
    StartAndArrive();
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown scheduled for specified time."));
    EXPECT_EQ(m_tray.Calls().size(), 1U); // the icon only: no balloon
    // Even without a warning the power-off goes through kShutdownTimer, so it comes one tick later
    // and not within the schedule's own tick.
    ASSERT_TRUE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    Logic().OnTimer(CVelquistDlg::kShutdownTimer);
    EXPECT_EQ(m_powerOff.Requests(), 1);
}

TEST_F(CountdownTest, RefusedPowerOffBringsTheWindowBackReadyForAnotherSchedule)
{
    m_powerOff.Refuse("Interactive authentication required.");
    StartAndArrive();
    Logic().OnTimer(CVelquistDlg::kShutdownTimer);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Idle());
    // An accepted power-off removes the icon; a refused one must leave it, as the program goes on.
    EXPECT_TRUE(m_tray.Present());
    EXPECT_EQ(StatusLine(), QStringLiteral("The system refused to power off."));
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text,
              "The system refused to power off the computer.\n\nInteractive authentication required.");
}

TEST_F(CountdownTest, WithoutTrayOrNoticesTheCountdownShowsInTheWindow)
{
    // With neither icon nor balloon a hidden window would be out of reach, so Start minimises it
    // and the warning has to restore it.
    m_tray.SetAvailable(false);
    m_tray.SetNoticesWork(false);
    Logic().OnStartTimer();
    EXPECT_TRUE(Window().isMinimized());
    m_fakes.clock.Advance(65);
    Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().isMinimized());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown in 20 seconds..."));
    Child<QPushButton>("stopButton")->click();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

} // namespace
} // namespace velquist

namespace velquist {
namespace {

// The countdown window as the user meets it: shown without the focus beside a hidden main window, its line
// following the ticks, and each of its buttons (the postpone menu's too, and Escape) reaching the core.
class CountdownWindowTest : public CountdownTest {
protected:
    QWidget* CountdownWindow()
    {
        // Looked up by object name among the top-level windows; null when there is none, so the
        // tests assert it before they use Part.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("CountdownWindow")) {
                return widget;
            }
        }
        return nullptr;
    }
    template<typename T> T* Part(const char* name) { return CountdownWindow()->findChild<T*>(QLatin1String(name)); }
};

TEST_F(CountdownWindowTest, ShowsTheTimeLeftAndItsButtonsActOnTheWarning)
{
    StartAndArrive();
    QWidget* countdown = CountdownWindow();
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_FALSE(Window().isVisible());
    // It must not take the keyboard focus from whatever the user is doing, yet has to stay in
    // sight.
    EXPECT_TRUE(countdown->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(countdown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Part<QLabel>("countdownLine")->text(), QStringLiteral("Power-off in 20 seconds"));
    // One tick after 3 seconds shows 20 - 3 = 17: the line follows the clock and does not count
    // ticks.
    m_fakes.clock.Advance(3);
    Logic().OnTimer(CVelquistDlg::kCountdownTimer);
    EXPECT_EQ(Part<QLabel>("countdownLine")->text(), QStringLiteral("Power-off in 17 seconds"));

    // Postpone's own click: ten minutes; the main window stays hidden.
    Part<QToolButton>("countdownPostpone")->click();
    EXPECT_FALSE(countdown->isVisible());
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown postponed to 14:11."));
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kScheduleTimer));

    // Its menu: 30 minutes from the next arrival.
    m_fakes.clock.Advance(10 * 60);
    Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    ASSERT_TRUE(countdown->isVisible());
    // Triggered without opening the menu; 14:11 and 30 minutes make 14:41.
    countdown->findChild<QAction*>(QStringLiteral("postpone30"))->trigger();
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown postponed to 14:41."));

    // Escape aborts and brings the main window back.
    m_fakes.clock.Advance(30 * 60);
    Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    ASSERT_TRUE(countdown->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(countdown, &escape);
    EXPECT_FALSE(countdown->isVisible());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown aborted as requested"));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(m_powerOff.Requests(), 0);

    // Power off now, in a new schedule.
    StartAndArrive();
    ASSERT_TRUE(countdown->isVisible());
    // No kShutdownTimer tick is fired here, so the single request comes from the click itself.
    Part<QPushButton>("countdownPowerNow")->click();
    EXPECT_FALSE(countdown->isVisible());
    EXPECT_EQ(m_powerOff.Requests(), 1);
}

// The close box (or Alt+F4) of the countdown window is Abort: it never leaves the countdown running unseen.
TEST_F(CountdownWindowTest, ClosingTheWindowAborts)
{
    StartAndArrive();
    QWidget* countdown = CountdownWindow();
    ASSERT_NE(countdown, nullptr);
    ASSERT_TRUE(countdown->isVisible());
    EXPECT_TRUE(countdown->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // close() sends the same close event as the close box, so the window has to answer that event
    // with an abort, not merely disappear.
    countdown->close();
    EXPECT_FALSE(countdown->isVisible());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown aborted as requested"));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

} // namespace
} // namespace velquist
