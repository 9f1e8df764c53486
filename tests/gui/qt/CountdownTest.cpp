#include "MainWindowHarness.h"
#include "settings/Registry.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velquist {
namespace {

// The main window with a tray and a power-off request that only record, driven tick by tick.
class CountdownTest : public ::testing::Test, protected test::CMainWindowHarness {
protected:
    CountdownTest() { m_fakes.store.SetString(kSettingsKey, kEditWarn, "20"); }

    // Start (the window hides to the tray), then the first tick at or after the chosen moment.
    void StartAndArrive()
    {
        Logic().OnStartTimer();
        ASSERT_TRUE(Logic().IsTimerRunning());
        m_fakes.clock.Advance(65);
        Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    }

    template<typename T> T* Child(const char* name) { return Window().findChild<T*>(QLatin1String(name)); }
    QString StatusLine() { return Child<QLabel>("statusLine")->text(); }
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
    EXPECT_EQ(m_tray.Calls().back(),
              "ShowTrayBalloon Velquist by Brellik Software|Shutdown will be initiated in 20 "
              "seconds.  Click here to abort|20000");
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown in 20 seconds..."));
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kShutdownTimer));
    EXPECT_EQ(m_powerOff.Requests(), 0);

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
    QApplication::processEvents();
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

TEST_F(CountdownTest, WarningOffPowersOffAtTheNextTick)
{
    m_store.SetDword(kSettingsKey, kCheckWarn, 1);
    StartAndArrive();
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown scheduled for specified time."));
    EXPECT_EQ(m_tray.Calls().size(), 1U); // the icon only: no balloon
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
    EXPECT_TRUE(m_tray.Present());
    EXPECT_EQ(StatusLine(), QStringLiteral("The system refused to power off."));
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    EXPECT_EQ(m_boxes.Records()[0].text,
              "The system refused to power off the computer.\n\nInteractive authentication required.");
}

TEST_F(CountdownTest, WithoutTrayOrNoticesTheCountdownShowsInTheWindow)
{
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
