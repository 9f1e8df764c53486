/*
 * Tests how a running schedule copes with sleep, clock changes and the user's choices during the
 * warning. The fixture keeps two notions of time apart: Advance moves the wall and monotonic
 * clocks together, while JumpWall moves the wall clock alone, as a sleep or a changed clock does.
 * A test opens a window, starts a schedule, plays clock, sleep events and timer ticks by hand, and
 * then reads the state from the fakes. Settings and services survive a reopening, so options are
 * written before Open and the power-off requests are counted from a baseline taken there.
 */
#include "LocalMoment.h"
#include "VelquistConfig.h"
#include "platform/fake/CFakeMainWindowView.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "scheduler/CVelquistDlg.h"
#include "settings/CSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace velquist {
namespace {

using ::testing::ElementsAre;

using test::Local;

constexpr int kMinute = 60;
constexpr int kHour = 3600;

// A schedule for 14:30 started at 14:00 on 10 June 2026, with the default warning of 20 seconds; the test plays
// the clocks, the machine's sleep, the timers and the user.
class ScheduleResumeTest : public ::testing::Test {
public: // the table's rows play the session through the fixture
    ScheduleResumeTest() { Open(); }

    // Gives a fresh session at 14:00 with an empty run log, whatever the previous one did to the
    // clock.
    void Open()
    {
        // The dialog was built on the view and the boxes replaced below, so it must be gone first.
        m_dlg.reset();
        m_view = std::make_unique<CFakeMainWindowView>();
        m_boxes = std::make_unique<CFakeMessageBox>();
        m_fakes.clock.Set(Local(2026, 6, 10, 14, 0, 0));
        m_dlg = std::make_unique<CVelquistDlg>(m_fakes.services, m_settings, *m_view, *m_boxes, nullptr);
        m_runLog.str({});
        m_dlg->SetRunLog(&m_runLog);
        m_view->RunModal(*m_dlg);
        // The fake's request count runs on across sessions, so this is the baseline that Requests
        // subtracts.
        m_requestsBefore = m_fakes.powerOff.Requests();
    }
    // Power-off requests since Open().
    int Requests() const { return m_fakes.powerOff.Requests() - m_requestsBefore; }
    // The date stays at the picker's default, 10 June, so the time must not lie before the current
    // one. A failed ASSERT leaves only this helper, not the test that called it.
    void StartAt(int hour, int minute)
    {
        m_view->SetTimePickerTime({hour, minute, 0});
        m_dlg->OnStartTimer();
        ASSERT_TRUE(m_dlg->IsTimerRunning());
    }
    // Waits on the schedule timer, as its ticks would, until the warning starts.
    void RunToWarning()
    {
        // Also ends when the schedule timer has gone, so a schedule dropped as missed fails the
        // assertion below instead of looping for ever.
        while (!m_dlg->IsCountingDown() && m_view->Timer(CVelquistDlg::kScheduleTimer)) {
            // Matches the timer's ten-second interval: from 14:00 to a moment at 14:30 takes 180
            // ticks.
            m_fakes.clock.Advance(10);
            m_view->Tick(CVelquistDlg::kScheduleTimer);
        }
        ASSERT_TRUE(m_dlg->IsCountingDown());
    }
    // The machine sleeps for seconds (the monotonic clock stands still meanwhile, as Linux's does).
    void SleepFor(int seconds, bool announced = true)
    {
        if (announced) {
            m_fakes.sleepEvents.Sleep();
        }
        // Jumps between the two events, so that the dialog already reads the later time when it
        // hears of the wake.
        m_fakes.clock.JumpWall(seconds);
        if (announced) {
            m_fakes.sleepEvents.Wake();
        }
    }
    int Notices() const
    {
        // Counts the calls that begin with ShowTrayBalloon. The tray belongs to the view, which
        // Open replaces, so the count starts again with each session.
        int count = 0;
        for (const std::string& call : m_view->m_tray.Calls()) {
            count += call.rfind("ShowTrayBalloon", 0) == 0 ? 1 : 0;
        }
        return count;
    }
    CVelquistDlg& Dlg() { return *m_dlg; }
    CFakeMainWindowView& View() { return *m_view; }

    CFakeServices m_fakes;
    CSettings m_settings {m_fakes.store};
    std::unique_ptr<CFakeMessageBox> m_boxes;
    std::unique_ptr<CFakeMainWindowView> m_view;
    std::unique_ptr<CVelquistDlg> m_dlg;
    int m_requestsBefore = 0;
    std::ostringstream m_runLog;
};

// What has become of the schedule: still waiting for its moment, in its countdown, or given up
// because the moment was noticed too late.
enum class Outcome { Waiting, Warning, Missed };

TEST_F(ScheduleResumeTest, SleepsAndClockChangesAroundTheMoment)
{
    // The moment may be noticed up to ten minutes late. Asleep from 14:00 for 40 minutes, the
    // machine wakes at 14:40:00 and still warns about 14:30; one second more and the schedule is
    // missed. The message names the date when the miss is seen on a later day, as after 24 hours
    // of sleep.
    const struct {
        const char* row;
        int hour, minute; // the moment
        // Plays the row's events on the fixture after Start, when the clock reads 14:00.
        std::function<void(ScheduleResumeTest&)> play;
        Outcome outcome;
        const char* message; // of a missed schedule
    } cases[] = {
        {"asleep before the moment", 14, 30, [](auto& t) { t.SleepFor(20 * kMinute); }, Outcome::Waiting, nullptr},
        {"asleep across the moment, woke within the grace", 14, 30, [](auto& t) { t.SleepFor(35 * kMinute); },
         Outcome::Warning, nullptr},
        {"asleep across midnight, woke within the grace", 23, 58,
         [](auto& t) {
             // Reaches 23:57 without a tick; six minutes of sleep then end at 00:03 on the next
             // day, five minutes after the moment.
             t.m_fakes.clock.Advance(9 * kHour + 57 * kMinute);
             t.SleepFor(6 * kMinute);
         },
         Outcome::Warning, nullptr},
        {"woke at the grace's last second", 14, 30, [](auto& t) { t.SleepFor(40 * kMinute); }, Outcome::Warning,
         nullptr},
        {"woke a second after the grace", 14, 30, [](auto& t) { t.SleepFor(40 * kMinute + 1); }, Outcome::Missed,
         "The shutdown time 14:30 passed while the computer was asleep. Nothing was done."},
        {"asleep long after the moment", 14, 30, [](auto& t) { t.SleepFor(3 * kHour); }, Outcome::Missed,
         "The shutdown time 14:30 passed while the computer was asleep. Nothing was done."},
        {"asleep until the next day", 14, 30, [](auto& t) { t.SleepFor(24 * kHour); }, Outcome::Missed,
         "The shutdown time 14:30 on 10 June passed while the computer was asleep. Nothing was done."},
        {"an unannounced sleep across the moment, seen at the next tick", 14, 30,
         [](auto& t) {
             // No sleep or wake event arrives, so the dialog learns that it is 14:32 from its next
             // tick.
             t.SleepFor(32 * kMinute, false);
             t.View().Tick(CVelquistDlg::kScheduleTimer);
         },
         Outcome::Warning, nullptr},
        {"clock set forward past the moment, within the grace", 14, 30,
         [](auto& t) {
             t.m_fakes.clock.JumpWall(33 * kMinute);
             t.View().Tick(CVelquistDlg::kScheduleTimer);
         },
         Outcome::Warning, nullptr},
        {"clock set forward long past the moment", 14, 30,
         [](auto& t) {
             // At 19:00 the grace is long over. No sleep was announced, so the message puts it
             // down to the clock.
             t.m_fakes.clock.JumpWall(5 * kHour);
             t.View().Tick(CVelquistDlg::kScheduleTimer);
         },
         Outcome::Missed, "The shutdown time 14:30 passed when the clock was changed. Nothing was done."},
        {"clock set back", 14, 30,
         [](auto& t) {
             // Goes to 14:25 and then back to 12:25. The schedule keeps its moment of 14:30 and
             // simply waits longer.
             t.m_fakes.clock.Advance(25 * kMinute);
             t.m_fakes.clock.JumpWall(-2 * kHour);
             t.View().Tick(CVelquistDlg::kScheduleTimer);
         },
         Outcome::Waiting, nullptr},
        {"clock set back an hour during the warning", 14, 30,
         [](auto& t) {
             // The warning starts at 14:30 and the wall clock then falls back to 13:30, before the
             // moment. The countdown is neither withdrawn nor lengthened: it still reads 20
             // seconds.
             t.RunToWarning();
             t.m_fakes.clock.JumpWall(-1 * kHour);
             t.View().Tick(CVelquistDlg::kCountdownTimer);
         },
         Outcome::Warning, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Open();
        StartAt(c.hour, c.minute);
        // Makes sure the computer was being kept awake before the play, so that the later check
        // for its release means something.
        ASSERT_TRUE(m_fakes.keepAwake.Held());
        c.play(*this);
        switch (c.outcome) {
        case Outcome::Waiting:
            EXPECT_TRUE(View().Timer(CVelquistDlg::kScheduleTimer));
            EXPECT_FALSE(Dlg().IsCountingDown());
            EXPECT_EQ(View().m_status, "Shutdown scheduled for specified time.");
            EXPECT_TRUE(m_fakes.keepAwake.Held());
            break;
        case Outcome::Warning:
            // In full, as at a normal arrival: never a power-off right after waking.
            EXPECT_TRUE(Dlg().IsCountingDown());
            EXPECT_EQ(View().Timer(CVelquistDlg::kShutdownTimer), 20000);
            EXPECT_EQ(View().m_countdown.Line(), "Power-off in 20 seconds");
            EXPECT_EQ(Notices(), 1);
            break;
        case Outcome::Missed:
            EXPECT_FALSE(Dlg().IsTimerRunning());
            EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
            EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
            EXPECT_TRUE(View().Enabled(MainControl::StartButton));
            EXPECT_EQ(View().m_shown.back(), WindowShow::ShowForeground);
            ASSERT_EQ(m_boxes->Records().size(), 1U);
            EXPECT_EQ(m_boxes->Records()[0].text, c.message);
            // Compares the beginning alone, as does the run log check below, where the time at
            // which the miss was seen follows.
            EXPECT_EQ(View().m_status.rfind("Missed: the shutdown time 14:30", 0), 0U) << View().m_status;
            EXPECT_EQ(m_runLog.str().rfind("Schedule missed: shutdown time 2026-06-10 14:30:00, seen at ", 0), 0U)
                << m_runLog.str();
            EXPECT_FALSE(m_fakes.keepAwake.Held());
            EXPECT_FALSE(m_fakes.sleepEvents.Watching());
            EXPECT_EQ(Notices(), 0);
            break;
        }
        // Holds for all three outcomes: noticing the moment late leads at most to a warning, not
        // straight to a power-off.
        EXPECT_EQ(Requests(), 0);
    }
}

TEST_F(ScheduleResumeTest, AWarningInterruptedBySleepStartsAgainInFull)
{
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        Open();
        StartAt(14, 30);
        RunToWarning();
        // Leaves five of the warning's 20 seconds.
        m_fakes.clock.Advance(15);
        if (announced) {
            // An announced sleep withdraws the warning at once, with its timer, window and notice,
            // so that nothing stale is on screen after waking.
            m_fakes.sleepEvents.Sleep();
            EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
            EXPECT_FALSE(View().m_countdown.m_bShown);
            EXPECT_EQ(View().m_tray.Calls().back(), "CloseTrayBalloon");
            // The wake comes at 14:33:15, within the grace, so a new warning starts.
            m_fakes.clock.JumpWall(3 * kMinute);
            m_fakes.sleepEvents.Wake();
        } else {
            // The timer runs on the monotonic clock, which stood still: its tick comes right after waking.
            m_fakes.clock.JumpWall(3 * kMinute);
            // Completes the 20 seconds on the monotonic clock, while the wall clock has moved 3
            // minutes 20 seconds. The tick must take this as an interrupted warning and begin
            // again rather than request the power-off.
            m_fakes.clock.Advance(5);
            View().Tick(CVelquistDlg::kShutdownTimer);
        }
        EXPECT_EQ(Requests(), 0);
        // One notice for the interrupted warning and one for its repeat.
        EXPECT_EQ(Notices(), 2);
        EXPECT_EQ(View().Timer(CVelquistDlg::kShutdownTimer), 20000);
        EXPECT_EQ(View().m_countdown.Line(), "Power-off in 20 seconds");

        // Nothing interrupted the second warning, so its tick does make the request.
        View().Tick(CVelquistDlg::kShutdownTimer);
        EXPECT_EQ(Requests(), 1);
    }
}

// The program's own Sleep may put the machine to sleep, and it may wake, before the request is answered (on
// Windows the answer comes after the wake): the moment lies within the grace, but it has been acted on.
TEST_F(ScheduleResumeTest, WakingFromItsOwnSleepBeforeTheAnswerStartsNoSecondWarning)
{
    // Holds requests as pending until Answer is called, which leaves room for a sleep between the
    // two.
    m_fakes.powerOff.SetAnswersLater(true);
    View().m_actions.SelectAction(PowerAction::Sleep);
    // Selecting in the fake list does not tell the dialog, so the test reports the change before
    // Start.
    Dlg().OnActionChanged();
    StartAt(14, 30);
    RunToWarning();
    m_fakes.clock.Advance(20);
    View().Tick(CVelquistDlg::kShutdownTimer);
    ASSERT_EQ(m_fakes.powerOff.Pending(), 1U);
    // The wake comes at 14:32:20. By the clock alone this is within the grace and would start a
    // warning, so the dialog has to remember that the moment was dealt with.
    SleepFor(2 * kMinute);
    m_fakes.powerOff.Answer();
    EXPECT_FALSE(Dlg().IsCountingDown());
    EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(Requests(), 1);
}

// The countdown's line rounds the time left up: it never reads a second less than is left.
TEST_F(ScheduleResumeTest, TheCountdownShowsTheSecondsLeftRoundedUp)
{
    StartAt(14, 30);
    RunToWarning();
    // 19.5 seconds are left, which must read as 20.
    m_fakes.clock.AdvanceMs(500);
    View().Tick(CVelquistDlg::kCountdownTimer);
    EXPECT_EQ(View().m_countdown.Line(), "Power-off in 20 seconds");
    // Half a second is left and reads as 1, in the singular.
    m_fakes.clock.AdvanceMs(19000);
    View().Tick(CVelquistDlg::kCountdownTimer);
    EXPECT_EQ(View().m_countdown.Line(), "Power-off in 1 second");
}

TEST_F(ScheduleResumeTest, AbortPostponeAndPowerOffNowAtEachPointOfTheWarning)
{
    enum class Act { Abort, Postpone30, NoticePostpone, PowerNow };
    // The start, the middle and the last second of the warning.
    for (const int elapsed : {0, 10, 19}) {
        for (const Act act : {Act::Abort, Act::Postpone30, Act::NoticePostpone, Act::PowerNow}) {
            SCOPED_TRACE(std::to_string(elapsed) + " s in, act " + std::to_string(static_cast<int>(act)));
            Open();
            StartAt(14, 30);
            RunToWarning();
            // Ticks once a second, as the countdown's own timer would, so the line is brought up
            // to date on the way.
            for (int i = 0; i < elapsed; ++i) {
                m_fakes.clock.Advance(1);
                View().Tick(CVelquistDlg::kCountdownTimer);
            }
            const int left = 20 - elapsed;
            EXPECT_EQ(View().m_countdown.Line(),
                      "Power-off in " + std::to_string(left) + (left == 1 ? " second" : " seconds"));
            const std::size_t shownBefore = View().m_shown.size();
            switch (act) {
            case Act::Abort:
                Dlg().OnCountdownAbort();
                EXPECT_FALSE(Dlg().IsTimerRunning());
                EXPECT_EQ(View().m_status, "Shutdown aborted as requested");
                EXPECT_EQ(View().m_shown.back(), WindowShow::ShowForeground);
                EXPECT_FALSE(m_fakes.keepAwake.Held());
                EXPECT_EQ(View().m_tray.Calls().back(), "CloseTrayBalloon");
                EXPECT_EQ(Requests(), 0);
                break;
            case Act::Postpone30:
            case Act::NoticePostpone: {
                // The notice's button carries no number of minutes; the dialog takes it as ten.
                const int minutes = act == Act::Postpone30 ? 30 : 10;
                if (act == Act::Postpone30) {
                    Dlg().OnPostpone(30);
                } else {
                    View().m_tray.Fire(TrayEvent::BalloonPostpone);
                }
                // A postponement counts from now, not from the old moment: 19 seconds into the
                // warning, 30 minutes lead to 15:00:19. The status shows hours and minutes, so it
                // reads 15:00 at each of the three points.
                const std::time_t moment = m_fakes.clock.Now() + minutes * kMinute;
                EXPECT_EQ(Dlg().Moment(), moment);
                EXPECT_EQ(View().m_status,
                          minutes == 30 ? "Shutdown postponed to 15:00." : "Shutdown postponed to 14:40.");
                EXPECT_EQ(View().m_shown.size(), shownBefore); // a hidden window stays hidden
                EXPECT_TRUE(View().Timer(CVelquistDlg::kScheduleTimer));
                EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
                EXPECT_FALSE(View().Timer(CVelquistDlg::kCountdownTimer));
                // Still held, because a postponed schedule is a running one.
                EXPECT_TRUE(m_fakes.keepAwake.Held());
                // The new moment arrives with its warning, as the first did.
                RunToWarning();
                EXPECT_GE(m_fakes.clock.Now(), moment);
                EXPECT_EQ(Requests(), 0);
                break;
            }
            case Act::PowerNow:
                // Makes the request straight away and stops the shutdown timer, which would
                // otherwise bring a second one.
                Dlg().OnPowerOffNow();
                EXPECT_EQ(Requests(), 1);
                EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
                break;
            }
            // The postponing acts are left out because they have run on into their next warning,
            // whose countdown window is rightly on screen.
            if (act != Act::Postpone30 && act != Act::NoticePostpone) {
                EXPECT_FALSE(View().m_countdown.m_bShown);
                EXPECT_FALSE(View().Timer(CVelquistDlg::kCountdownTimer));
            }
        }
    }
}

TEST_F(ScheduleResumeTest, TheCountdownWindowFollowsItsOptionUnlessNothingElseCanWarn)
{
    // With the option off, the window still appears when there is no tray or its notices do not
    // work, as the user would otherwise get no warning.
    const struct {
        bool option;
        bool tray;
        bool notices;
        bool shown;
    } cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {false, false, true, true},
        {false, true, false, true},
    };
    for (const auto& c : cases) {
        m_settings.WriteOn(Setting::ShowCountdown, c.option);
        Open();
        // Set on the view that Open has just made; doing this earlier would change the one it
        // discards.
        View().m_tray.SetAvailable(c.tray);
        View().m_tray.SetNoticesWork(c.notices);
        StartAt(14, 30);
        RunToWarning();
        EXPECT_EQ(View().m_countdown.m_bShown, c.shown)
            << "option " << c.option << ", tray " << c.tray << ", notices " << c.notices;
        EXPECT_EQ(View().Timer(CVelquistDlg::kCountdownTimer).has_value(), c.shown); // ticks only while shown
    }
    // A notice that fails after it was sent leaves the window as the warning.
    m_settings.WriteOn(Setting::ShowCountdown, false);
    Open();
    StartAt(14, 30);
    RunToWarning();
    ASSERT_FALSE(View().m_countdown.m_bShown);
    // The failure is reported after the warning began without a window, so the dialog must be able
    // to bring the window up in mid-countdown.
    View().m_tray.Fire(TrayEvent::BalloonFailed);
    EXPECT_TRUE(View().m_countdown.m_bShown);
}

TEST_F(ScheduleResumeTest, TheComputerIsKeptAwakeOnlyWhileAScheduleRuns)
{
    StartAt(14, 30);
    // The whole list is compared: a single hold, whose reason names the time.
    EXPECT_THAT(m_fakes.keepAwake.m_calls, ElementsAre("Hold A shutdown is scheduled for 14:30"));
    EXPECT_TRUE(m_fakes.sleepEvents.Watching());
    Dlg().OnStopTimer();
    EXPECT_FALSE(m_fakes.keepAwake.Held());
    EXPECT_FALSE(m_fakes.sleepEvents.Watching());

    // Repeats the start so that closing the window, too, is shown to release the hold.
    StartAt(14, 30);
    Dlg().OnClose();
    EXPECT_FALSE(m_fakes.keepAwake.Held());

    m_settings.WriteOn(Setting::KeepAwake, false);
    // The services survive Open, so the earlier holds are cleared before the check that none is
    // made.
    m_fakes.keepAwake.m_calls.clear();
    Open();
    StartAt(14, 30);
    EXPECT_TRUE(m_fakes.keepAwake.m_calls.empty());
    EXPECT_TRUE(m_fakes.sleepEvents.Watching()); // a sleep the user asks for is still seen
}

TEST_F(ScheduleResumeTest, TheTipShowsTheMomentAndTheTimeLeftWhileWaiting)
{
    StartAt(16, 45);
    EXPECT_EQ(View().m_tray.Tip(), std::string(config::kAppTitle) + "\nShutdown at 16:45 (2 h 45 min left)");
    // Brings the clock to 16:30. The tip is renewed by the tick, and below an hour it spells out
    // the minutes instead of using the short form.
    m_fakes.clock.Advance(2 * kHour + 30 * kMinute);
    View().Tick(CVelquistDlg::kScheduleTimer);
    EXPECT_EQ(View().m_tray.Tip(), std::string(config::kAppTitle) + "\nShutdown at 16:45 (15 minutes left)");
    // With no schedule left, the tip goes back to the bare title.
    Dlg().OnStopTimer();
    EXPECT_EQ(View().m_tray.Tip(), config::kAppTitle);
}

} // namespace
} // namespace velquist
