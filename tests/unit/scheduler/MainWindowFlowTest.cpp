/*
 * Plays whole sessions of the main window's dialog against a fake clock, view, tray and message
 * box, and checks what those fakes recorded. The fixture opens a window at a fixed moment; a test
 * then moves the clock by hand and fires the timers itself, so nothing waits in real time. A
 * session runs from the pickers through Start to the schedule timer, whose tick at the moment
 * hands over to the shutdown timer, whose tick requests the power-off. Reopening replaces the
 * dialog and view while the services, settings and recorded boxes carry on, so tests that loop
 * compare counts or expect nothing at all. The update check is scripted, and the rule that turns a
 * retrieval's result into an outcome is tested on its own.
 */
#include "LocalMoment.h"
#include "VelquistConfig.h"
#include "platform/fake/CFakeMainWindowView.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "scheduler/CUpdateHandOver.h"
#include "scheduler/CVelquistDlg.h"
#include "scheduler/HelpTargets.h"
#include "scheduler/Schedule.h"
#include "settings/CSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace velquist {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An update check that answers as told, at once or when the test says so, and counts how often it was asked.
class CScriptedUpdateCheck final : public IUpdateCheck {
public:
    // The counter and the optional slot belong to the test, because the dialog takes ownership of
    // the check and the test can no longer reach it. Both must outlive the check.
    CScriptedUpdateCheck(UpdateOutcome outcome, int& asked, Done* later = nullptr)
        : m_outcome(outcome), m_asked(asked), m_later(later)
    {
    }
    void BeginCheck(Done done) override
    {
        ++m_asked;
        // The stored call ignores its argument and reports the scripted outcome. It captures this,
        // so it may be called only while the dialog that owns the check still exists.
        if (m_later != nullptr) {
            *m_later = [this, done](UpdateOutcome) {
                // Read when the answer is given, not when it is stored, so a Cancel between the
                // two still silences it.
                if (!m_cancelled) {
                    done(m_outcome);
                }
            };
        } else {
            // Without a slot the answer arrives inside BeginCheck, before that call has returned
            // to the dialog.
            done(m_outcome);
        }
    }
    void Cancel() override { m_cancelled = true; }

private:
    UpdateOutcome m_outcome;
    int& m_asked;
    Done* m_later;
    bool m_cancelled = false;
};

using test::Local;

// Starts each test with a window open at 14:00:00 on 10 June 2026 and nothing scheduled. A test
// that needs another clock time sets it and calls Open again, because the defaults in the pickers
// are taken at opening.
class MainWindowFlowTest : public ::testing::Test {
protected:
    MainWindowFlowTest()
    {
        // Must come before Open: the pickers take their default from the clock, here 14:00:00 plus
        // one minute.
        m_fakes.clock.Set(Local(2026, 6, 10, 14, 0, 0));
        Open(UpdateOutcome::NothingToDo);
    }

    void Open(UpdateOutcome outcome)
    {
        // The old dialog was built on the old view, so it has to go before that view is replaced.
        m_dlg.reset();
        m_view = std::make_unique<CFakeMainWindowView>();
        m_dlg = std::make_unique<CVelquistDlg>(m_fakes.services, m_settings, *m_view, m_boxes,
                                               std::make_unique<CScriptedUpdateCheck>(outcome, m_updateChecks));
        m_view->RunModal(*m_dlg); // initialises; the test then plays the session
    }
    CVelquistDlg& Dlg() { return *m_dlg; }
    CFakeMainWindowView& View() { return *m_view; }

    CFakeServices m_fakes;
    // Built on the store inside m_fakes, so it must stay declared after it.
    CSettings m_settings {m_fakes.store};
    CFakeMessageBox m_boxes;
    int m_updateChecks = 0;
    std::unique_ptr<CFakeMainWindowView> m_view;
    // Declared last and therefore destroyed first, ahead of the view, boxes, settings and services
    // it was built on.
    std::unique_ptr<CVelquistDlg> m_dlg;
};

TEST_F(MainWindowFlowTest, OpensIdleWithTheDefaults)
{
    EXPECT_EQ(View().m_caption, config::kAppTitle);
    EXPECT_EQ(View().m_status, "Choose the shutdown date and time then click 'Start Timer'");
    EXPECT_EQ(View().DatePickerDate(), (CivilDate {2026, 6, 10}));
    EXPECT_EQ(View().m_time, (ClockTime {14, 1, 0}));
    // Timer gives a running timer's interval in milliseconds and is empty for a stopped one, so
    // one call serves to check both the interval and the absence of a timer.
    EXPECT_EQ(View().Timer(CVelquistDlg::kUpdateTimer), 200);
    EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
    // Stop is enabled in a freshly opened window although nothing runs; it is pressing Stop on a
    // running schedule that disables it.
    EXPECT_TRUE(View().Enabled(MainControl::StopButton));
    EXPECT_TRUE(View().m_tray.Present());
    EXPECT_FALSE(Dlg().IsTimerRunning());
}

// Start with the pickers as the window opened them is accepted at any time of day, also in the last minute
// before midnight, when one minute ahead is tomorrow.
TEST_F(MainWindowFlowTest, TheDefaultsStartWhenEverTheWindowOpens)
{
    // The rows close in on the change of day: 23:58:59 plus a minute is still the 10th, while
    // 23:59:00 plus a minute is midnight and so belongs to the 11th.
    const struct {
        int hour, minute, second;
        CivilDate date;
    } cases[] = {
        {0, 0, 0, {2026, 6, 10}},   {12, 30, 15, {2026, 6, 10}}, {23, 58, 59, {2026, 6, 10}},
        {23, 59, 0, {2026, 6, 11}}, {23, 59, 59, {2026, 6, 11}},
    };
    for (const auto& c : cases) {
        m_fakes.clock.Set(Local(2026, 6, 10, c.hour, c.minute, c.second));
        Open(UpdateOutcome::NothingToDo);
        EXPECT_EQ(View().DatePickerDate(), c.date) << c.hour << ":" << c.minute << ":" << c.second;
        // The boxes outlive Open, so a row checks that its own Start added none.
        const auto boxes = m_boxes.Records().size();
        Dlg().OnStartTimer();
        EXPECT_EQ(m_boxes.Records().size(), boxes) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_TRUE(Dlg().IsTimerRunning());
    }
}

TEST_F(MainWindowFlowTest, StartCheckRefusalsChangeNothing)
{
    // The clock stays at 14:00:00. The first row is refused for its date although 23:00 is later
    // than now; the second has today's date and misses the present by a single second.
    const struct {
        CivilDate date;
        ClockTime time;
        const char* text;
        const char* caption;
    } cases[] = {
        {{2026, 6, 9}, {23, 0, 0}, "Error,  date chosen is earlier than the current date,", "Incorrect Date"},
        {{2026, 6, 10}, {13, 59, 59}, "Error,  time chosen is earlier than the current time,", "Incorrect Time"},
    };
    for (const auto& c : cases) {
        View().SetDatePickerDate(c.date);
        View().SetTimePickerTime(c.time);
        const auto before = m_boxes.Records().size();
        Dlg().OnStartTimer();
        // Stops the test here on failure, since back() on an empty list is undefined.
        ASSERT_EQ(m_boxes.Records().size(), before + 1);
        const auto box = m_boxes.Records().back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, MbIcon::Error);
        EXPECT_FALSE(Dlg().IsTimerRunning());
        EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
        EXPECT_THAT(View().m_shown, IsEmpty());
        EXPECT_EQ(View().m_status, "Choose the shutdown date and time then click 'Start Timer'");
    }
}

TEST_F(MainWindowFlowTest, PickersShowTheMomentACommandSetsOrAPostponementMovesAndStartKeepsIt)
{
    // The fields are the kind, the action, the moment and the seconds. Start uses the moment and
    // leaves the seconds at 0; the Postpone below does the reverse, with 600 seconds taking 23:55
    // to 00:05.
    const InstanceCommand start {InstanceCommand::Kind::Start, PowerAction::PowerOff, Local(2026, 6, 10, 23, 55, 0), 0};
    ASSERT_EQ(Dlg().OnCommand(start).exitCode, 0);
    EXPECT_EQ(View().DatePickerDate(), (CivilDate {2026, 6, 10}));
    EXPECT_EQ(View().m_time, (ClockTime {23, 55, 0}));
    // Ten minutes later is the next day: both pickers change.
    ASSERT_EQ(Dlg().OnCommand({InstanceCommand::Kind::Postpone, {}, 0, 600}).exitCode, 0);
    EXPECT_EQ(View().DatePickerDate(), (CivilDate {2026, 6, 11}));
    EXPECT_EQ(View().m_time, (ClockTime {0, 5, 0}));
    // Start takes its moment from the pickers, so stopping and starting without touching them
    // shows that they really hold the postponed moment, date included.
    Dlg().OnStopTimer();
    Dlg().OnStartTimer();
    EXPECT_EQ(Dlg().Moment(), Local(2026, 6, 11, 0, 5, 0));
}

TEST_F(MainWindowFlowTest, StartHidesToTheTrayOrMinimisesWithoutOneAndStopMakesItIdle)
{
    // Without a tray nothing could bring a hidden window back, so that Stop stays within reach; where a
    // minimised window cannot be followed (Wayland), it stays on screen.
    const struct {
        bool tray;
        bool canMinimize;
        // What the view is asked to do with its window on Start, in order; an empty list means the
        // window is left alone.
        std::vector<WindowShow> shown;
    } cases[] = {
        {true, true, {WindowShow::Hide}},
        {true, false, {WindowShow::Hide}},
        {false, true, {WindowShow::Minimize}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        Open(UpdateOutcome::NothingToDo);
        // Set after Open, which made a new view, and before Start, which picks between hiding,
        // minimising and staying.
        View().m_tray.SetAvailable(c.tray);
        View().m_canMinimize = c.canMinimize;
        Dlg().OnStopTimer(); // nothing running: not even the status line changes
        EXPECT_EQ(View().m_status, "Choose the shutdown date and time then click 'Start Timer'");

        View().SetTimePickerTime({14, 0, 0}); // now itself is accepted
        Dlg().OnStartTimer();
        EXPECT_THAT(m_boxes.Records(), IsEmpty());
        EXPECT_TRUE(Dlg().IsTimerRunning());
        // While waiting, the dialog looks at the clock every ten seconds.
        EXPECT_EQ(View().Timer(CVelquistDlg::kScheduleTimer), 10000);
        EXPECT_EQ(View().m_status, "Shutdown scheduled for specified time.");
        for (const auto control : {MainControl::DatePicker, MainControl::TimePicker, MainControl::StartButton}) {
            EXPECT_FALSE(View().Enabled(control));
        }
        EXPECT_TRUE(View().Enabled(MainControl::StopButton));
        EXPECT_EQ(View().m_shown, c.shown) << "tray " << c.tray << ", can minimise " << c.canMinimize;

        Dlg().OnStopTimer();
        EXPECT_FALSE(Dlg().IsTimerRunning());
        EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
        EXPECT_EQ(View().m_status, "Shutdown timer stopped as requested.");
        EXPECT_TRUE(View().Enabled(MainControl::StartButton));
        EXPECT_FALSE(View().Enabled(MainControl::StopButton));
        EXPECT_EQ(View().m_shown, c.shown); // Stop leaves the window where it is
    }
}

TEST_F(MainWindowFlowTest, ArrivalStartsTheCountdownAndItsTickPowersOff)
{
    // Uses the default moment, 14:01:00.
    Dlg().OnStartTimer();
    // 14:00:59 is one second short of the moment, so this tick must leave the schedule timer
    // running.
    m_fakes.clock.Advance(59);
    View().Tick(CVelquistDlg::kScheduleTimer);
    EXPECT_TRUE(View().Timer(CVelquistDlg::kScheduleTimer)); // not yet

    // 14:01:05 is past the moment. The tick that notices it swaps the schedule timer for the
    // 20-second shutdown timer and requests nothing yet.
    m_fakes.clock.Advance(6);
    View().Tick(CVelquistDlg::kScheduleTimer);
    EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
    EXPECT_TRUE(Dlg().IsTimerRunning()); // Stop still aborts what follows
    EXPECT_EQ(View().Timer(CVelquistDlg::kShutdownTimer), 20000);
    EXPECT_EQ(View().m_status, "Shutdown in 20 seconds...");
    EXPECT_EQ(m_fakes.powerOff.Requests(), 0);

    // The end of the warning: the tick stops its own timer, takes the icon out of the tray and
    // makes a single request.
    View().Tick(CVelquistDlg::kShutdownTimer);
    EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
    EXPECT_FALSE(View().m_tray.Present());
    EXPECT_EQ(m_fakes.powerOff.Requests(), 1);
}

TEST_F(MainWindowFlowTest, WaysOutOfTheCountdown)
{
    enum class Way { BalloonClick, Stop, Close };
    for (const Way way : {Way::BalloonClick, Way::Stop, Way::Close}) {
        // The clock is not set back between rounds. The new window offers one minute from the
        // current time, so advancing by 60 seconds lands exactly on the moment, which already
        // counts as arrived.
        Open(UpdateOutcome::NothingToDo);
        Dlg().OnStartTimer();
        m_fakes.clock.Advance(60);
        View().Tick(CVelquistDlg::kScheduleTimer);
        ASSERT_TRUE(View().Timer(CVelquistDlg::kShutdownTimer));
        switch (way) {
        case Way::BalloonClick:
            View().m_tray.Fire(TrayEvent::BalloonClick);
            // Clicking the notice and pressing Stop both end the countdown but differ in the
            // status text, and the click also brings the window to the front.
            EXPECT_EQ(View().m_status, "Shutdown aborted as requested");
            EXPECT_EQ(View().m_shown.back(), WindowShow::ShowForeground);
            EXPECT_TRUE(View().Enabled(MainControl::StartButton));
            EXPECT_EQ(View().m_tray.Calls().back(), "CloseTrayBalloon"); // no stale notice left to click
            break;
        case Way::Stop:
            Dlg().OnStopTimer();
            EXPECT_EQ(View().m_status, "Shutdown timer stopped as requested.");
            EXPECT_EQ(View().m_tray.Calls().back(), "CloseTrayBalloon");
            break;
        case Way::Close:
            Dlg().OnClose();
            EXPECT_FALSE(View().m_tray.Present());
            break;
        }
        EXPECT_FALSE(Dlg().IsTimerRunning());
        EXPECT_FALSE(View().Timer(CVelquistDlg::kScheduleTimer));
        EXPECT_FALSE(View().Timer(CVelquistDlg::kShutdownTimer));
        // The request count runs on across the rounds, so zero here covers the earlier ways out
        // too.
        EXPECT_EQ(m_fakes.powerOff.Requests(), 0);
    }
}

TEST_F(MainWindowFlowTest, TheUpdateCheckRunsOnceAtTheFirstTickAndItsOutcomeDecidesWhatFollows)
{
    const struct {
        UpdateOutcome outcome;
        const char* message;
        MbIcon icon;
        bool closes;
    } cases[] = {
        {UpdateOutcome::NothingToDo, nullptr, MbIcon::None, false},
        {UpdateOutcome::InstallerStarted, nullptr, MbIcon::None, true},
        {UpdateOutcome::NothingSaved, "The file was not saved.  Cancel was chosen or an error occurred", MbIcon::None,
         false},
        {UpdateOutcome::Cancelled, "The download of the update was cancelled. Nothing was installed or saved.",
         MbIcon::Information, false},
    };
    // The scripted outcome is fixed when the dialog is built, so a row makes its own dialog and
    // view instead of using the fixture's. Its own message box lets the records be checked from
    // zero.
    for (const auto& c : cases) {
        CFakeMessageBox boxes;
        int asked = 0;
        CFakeMainWindowView view;
        CVelquistDlg dlg(m_fakes.services, m_settings, view, boxes,
                         std::make_unique<CScriptedUpdateCheck>(c.outcome, asked));
        // RunModal plays this while the window is open. Start comes before the update tick so that
        // the row which closes the window has a running schedule to end.
        view.m_whileOpen = [](CFakeMainWindowView& v) {
            v.Dialog().OnStartTimer();
            v.Tick(CVelquistDlg::kUpdateTimer);
            v.Tick(CVelquistDlg::kUpdateTimer); // killed by the first tick: nothing happens
        };
        view.RunModal(dlg);
        EXPECT_EQ(asked, 1);
        // Starting the 200 ms update timer is the first call the view records.
        EXPECT_EQ(view.m_journal.front(), "SetTimer 0 200");
        // Of the four outcomes, a started installer is the one that ends the window.
        EXPECT_EQ(view.m_ended, c.closes);
        if (c.closes) {
            // Closed as the close box closes it: the schedule and the icon end with the window.
            EXPECT_FALSE(dlg.IsTimerRunning());
            EXPECT_FALSE(view.m_tray.Present());
        }
        if (c.message == nullptr) {
            EXPECT_THAT(boxes.Records(), IsEmpty());
        } else {
            ASSERT_EQ(boxes.Records().size(), 1U);
            EXPECT_EQ(boxes.Records()[0].text, c.message);
            EXPECT_EQ(boxes.Records()[0].caption, "");
            EXPECT_EQ(boxes.Records()[0].icon, c.icon);
        }
    }
}

TEST(UpdateHandOver, WhatTheRetrievalLeftBehindMeansForTheWindow)
{
    // The user's Cancel turns a result with nothing to report into Cancelled, but it does not
    // override an installer that has already started, because the window must still close for it.
    const struct {
        bool cancelledByUser;
        UpdateResult result;
        UpdateOutcome outcome;
    } cases[] = {
        {false, UpdateResult::NothingToReport, UpdateOutcome::NothingToDo}, // saved, or the opening steps failed
        {false, UpdateResult::InstallerStarted, UpdateOutcome::InstallerStarted},
        {false, UpdateResult::NothingSaved, UpdateOutcome::NothingSaved},
        {false, UpdateResult::Failed, UpdateOutcome::NothingToDo}, // already reported
        {true, UpdateResult::NothingToReport, UpdateOutcome::Cancelled}, // the user's Cancel ended the dialog
        {true, UpdateResult::Cancelled, UpdateOutcome::Cancelled},
        {true, UpdateResult::InstallerStarted, UpdateOutcome::InstallerStarted}, // a Cancel too late
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CUpdateHandOver::OutcomeOf(c.cancelledByUser, c.result), c.outcome)
            << c.cancelledByUser << ResultCode(c.result);
    }
}

TEST_F(MainWindowFlowTest, AnUpdateOutcomeAfterTheCloseIsDropped)
{
    // Filled when the check begins, so that the test can answer after the window has closed.
    IUpdateCheck::Done answer;
    int asked = 0;
    CFakeMainWindowView view;
    CVelquistDlg dlg(m_fakes.services, m_settings, view, m_boxes,
                     std::make_unique<CScriptedUpdateCheck>(UpdateOutcome::NothingSaved, asked, &answer));
    view.RunModal(dlg);
    view.Tick(CVelquistDlg::kUpdateTimer);
    // An empty slot must not be called; this also proves that the tick really began the check.
    ASSERT_TRUE(answer);
    dlg.OnClose(); // the close box while the check still waits for the server
    // NothingSaved would bring up a box in an open window, so the empty records show that the
    // answer was dropped.
    answer(UpdateOutcome::NothingSaved);
    EXPECT_THAT(m_boxes.Records(), IsEmpty());
}

TEST_F(MainWindowFlowTest, MinimiseHidesOnlyWhenAnIconCanBringTheWindowBack)
{
    Dlg().OnMinimize();
    EXPECT_THAT(View().m_shown, ElementsAre(WindowShow::Hide));
    // With the icon gone, a second minimise must not hide the window: the list keeps its single
    // entry.
    View().m_tray.SetAvailable(false);
    Dlg().OnMinimize();
    EXPECT_EQ(View().m_shown.size(), 1U);
    View().m_tray.Fire(TrayEvent::IconLeftClick);
    EXPECT_EQ(View().m_shown.back(), WindowShow::Show);
}

TEST_F(MainWindowFlowTest, MenuCommands)
{
    // Drops what opening the window recorded, as ElementsAre compares the whole journal.
    View().m_journal.clear();
    Dlg().OnHelpDocument();
    Dlg().OnDonate();
    Dlg().OnBugReport();
    Dlg().OnFeatureRequest();
    Dlg().OnAbout();
    EXPECT_THAT(View().m_journal,
                ElementsAre("Help /opt/velquist/Velquist.chm::/gettingstarted.htm", "Open " + DonationPage(),
                            "Open " + BugReportTarget(), "Open " + FeatureRequestTarget(), "RunAbout"));
    Dlg().OnOptions();
    EXPECT_EQ(View().m_options.m_runs, 1);
}

// Help Document always shows something: the help, or a box that says why it cannot.
TEST_F(MainWindowFlowTest, HelpThatCannotBeShownIsExplained)
{
    struct Case {
        const char* what;
        bool viewer;
        bool browser;
        bool shown; // what the window answers when asked to show the topic
        bool asked; // whether the window was asked at all
        // The text of the expected box; empty when no box may appear.
        std::string said;
    };
    const Case cases[] = {
        {"viewer", true, false, true, true, ""},
        {"browser", false, true, true, true, ""},
        {"neither", false, false, true, false, std::string(kNoHelpProgramText)},
        {"the window fails", true, true, false, true, HelpNotShownText("/opt/velquist/Velquist.chm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changed without reopening the window, so the dialog has to look for a help program each
        // time it is asked.
        m_fakes.help.m_haveViewer = c.viewer;
        m_fakes.help.m_haveBrowser = c.browser;
        View().m_helpShown = c.shown;
        View().m_journal.clear();
        const std::size_t before = m_boxes.Records().size();
        Dlg().OnHelpDocument();
        // A failed attempt is recorded as well. The window is left unasked only when neither a
        // viewer nor a browser exists.
        EXPECT_EQ(View().m_journal.size(), c.asked ? 1U : 0U);
        const auto records = m_boxes.Records();
        if (c.said.empty()) {
            EXPECT_EQ(records.size(), before);
        } else {
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_EQ(records.back().text, c.said);
            EXPECT_EQ(records.back().buttons, MbButtons::Ok);
        }
    }
}

} // namespace
} // namespace velquist
