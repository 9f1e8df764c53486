/*
 * Drives the main window and its core logic together, with the clock, tray, message boxes and
 * power-off faked. The tests set the pickers, call the logic's start, stop and timer entry points
 * directly, and then read the result from the widgets and the window's timers. Time moves only
 * when a test advances the fake clock, which starts at 14:00 on 10 June 2026, so no test waits for
 * a real tick. The window comes into being at the first call that needs it, and the fixture makes
 * its tray choice before that.
 */
#include "MainWindowHarness.h"
#include "schedule/Schedule.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velquist {
namespace {

class MainWindowTest : public ::testing::Test, protected test::CMainWindowHarness {
protected:
    // The tray has to be switched off here, before the first use of Window() or Logic() creates
    // the window over it.
    MainWindowTest() { m_tray.SetAvailable(false); }
    template<typename T> T* Child(const char* name) { return Window().findChild<T*>(QLatin1String(name)); }
    QString StatusLine() { return Child<QLabel>("statusLine")->text(); }
};

TEST_F(MainWindowTest, OpensIdleWithTheDefaults)
{
    EXPECT_EQ(StatusLine(), QStringLiteral("Choose the shutdown date and time then click 'Start Timer'"));
    EXPECT_EQ(Child<QDateEdit>("datePicker")->date(), QDate(2026, 6, 10));
    // The clock stands at 14:00:00, so the time picker opens one minute ahead. The tests that
    // start without touching the pickers rely on this moment, 14:01:00.
    EXPECT_EQ(Child<QDateTimeEdit>("timePicker")->time(), QTime(14, 1, 0));
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kUpdateTimer));
    // Stop is enabled at the opening although nothing runs; it is a stop that disables it, as
    // StartThenStop shows.
    EXPECT_TRUE(Child<QPushButton>("stopButton")->isEnabled());
    EXPECT_EQ(Child<QPushButton>("startButton")->text(), QStringLiteral("&Start Timer"));
}

TEST_F(MainWindowTest, StartCheckRefusalsChangeNothing)
{
    // The first case has a late hour on the day before, so it is the date that must be refused.
    // The second has today's date and a time one second before the clock's 14:00:00.
    const struct {
        QDate date;
        QTime time;
        const char* text;
        const char* caption;
    } cases[] = {
        {QDate(2026, 6, 9), QTime(23, 0), "Error,  date chosen is earlier than the current date,", "Incorrect Date"},
        {QDate(2026, 6, 10), QTime(13, 59, 59), "Error,  time chosen is earlier than the current time,",
         "Incorrect Time"},
    };
    for (const auto& c : cases) {
        Child<QDateEdit>("datePicker")->setDate(c.date);
        Child<QDateTimeEdit>("timePicker")->setTime(c.time);
        // The records pile up over both cases, so each case counts from where the last one ended.
        const auto before = m_boxes.Records().size();
        Logic().OnStartTimer();
        ASSERT_EQ(m_boxes.Records().size(), before + 1);
        const auto box = m_boxes.Records().back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, MbIcon::Error);
        EXPECT_FALSE(Logic().IsTimerRunning());
        EXPECT_TRUE(Window().isVisible());
        EXPECT_TRUE(Child<QPushButton>("startButton")->isEnabled());
    }
}

TEST_F(MainWindowTest, StartThenStop)
{
    Logic().OnStopTimer(); // nothing running: not even the status line changes
    EXPECT_EQ(StatusLine(), QStringLiteral("Choose the shutdown date and time then click 'Start Timer'"));

    // The untouched pickers stand at 14:01:00, a minute after the clock, so the start check lets
    // them pass.
    Logic().OnStartTimer();
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_TRUE(Logic().IsTimerRunning());
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kScheduleTimer));
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown scheduled for specified time."));
    EXPECT_FALSE(Child<QDateEdit>("datePicker")->isEnabled());
    EXPECT_FALSE(Child<QDateTimeEdit>("timePicker")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("startButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("stopButton")->isEnabled());
    // There is no tray here: the window is minimised, never hidden, so that Stop stays within reach.
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(Window().isMinimized());

    // Not yet: the tick before the moment leaves the schedule running.
    m_fakes.clock.Advance(59);
    // The clock now reads 14:00:59, one second short of the chosen 14:01:00. The tick is called by
    // hand, in place of the real timer.
    Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    EXPECT_TRUE(Window().IsTimerActive(CVelquistDlg::kScheduleTimer));

    Logic().OnStopTimer();
    EXPECT_FALSE(Logic().IsTimerRunning());
    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kScheduleTimer));
    EXPECT_EQ(StatusLine(), QStringLiteral("Shutdown timer stopped as requested."));
    EXPECT_TRUE(Child<QPushButton>("startButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("stopButton")->isEnabled());
}

TEST_F(MainWindowTest, ArrivalStopsTheScheduleTimerButKeepsItRunning)
{
    Logic().OnStartTimer();
    // 65 seconds lead to 14:01:05, past the chosen 14:01:00, so a tick that comes late must still
    // count as the arrival.
    m_fakes.clock.Advance(65);
    Logic().OnTimer(CVelquistDlg::kScheduleTimer);
    EXPECT_FALSE(Window().IsTimerActive(CVelquistDlg::kScheduleTimer));
    EXPECT_TRUE(Logic().IsTimerRunning()); // Stop still aborts what follows
}

TEST_F(MainWindowTest, TimersRunForAnyIdTheCoreGives)
{
    constexpr int kNewId = 17;
    EXPECT_FALSE(Window().IsTimerActive(kNewId));
    // Killing an unknown id must do no harm, as the core may stop a timer it never started.
    Window().KillTimer(kNewId); // never started: nothing to stop
    Window().SetTimer(kNewId, 50);
    EXPECT_TRUE(Window().IsTimerActive(kNewId));
    Window().KillTimer(kNewId);
    EXPECT_FALSE(Window().IsTimerActive(kNewId));
}

TEST_F(MainWindowTest, TheCloseBoxRunsTheProgramsEndAndDecidesNothingItself)
{
    int ends = 0;
    // This test needs a window of its own, because the harness creates its window without an end
    // callback. The logic is then built over the window, and Attach gives the window its way back
    // to the logic.
    CQtMainWindow window(m_fakes.help, &m_tray, [&ends] { ++ends; });
    CVelquistDlg logic(m_fakes.services, m_settings, window, m_boxes, nullptr);
    window.Attach(logic);
    window.show();
    logic.OnStartTimer();
    ASSERT_TRUE(logic.IsTimerRunning());
    window.close();
    // The callback here merely counts, so a schedule that still runs afterwards shows that the
    // window itself did not stop it.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(logic.IsTimerRunning()); // stopping it is the end's work, in the core
}

TEST_F(MainWindowTest, PickerChangesWhileIdleTakeEffectAtTheNextStart)
{
    // The ninth is a date that a start would refuse. With no box shown, the check is seen to wait
    // for the start.
    Child<QDateEdit>("datePicker")->setDate(QDate(2026, 6, 9));
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_FALSE(Logic().IsTimerRunning());
}

} // namespace
} // namespace velquist
