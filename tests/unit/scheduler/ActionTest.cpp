/*
 * Follows the chosen power action from its wording, through the main window, to commands handed
 * from one start of the program to another. The text tests call plain functions; the flow tests
 * drive the dialog through a fake view, moving the fake clock and firing timers by hand, so
 * nothing really waits. The hand-over tests run the application itself, with a later start linked
 * to the running copy through a fake instance channel. Commands share one scheme of exit codes: 0
 * for done, 1 for no schedule to act on, 2 for refused or not answered.
 */
#include "LocalMoment.h"
#include "app/CVelquistApp.h"
#include "platform/fake/CFakeGuiThread.h"
#include "platform/fake/CFakeMainWindowView.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "scheduler/ActionTexts.h"
#include "scheduler/CVelquistDlg.h"
#include "scheduler/ScheduleTexts.h"
#include "settings/CSettings.h"
#include "settings/Registry.h"
#include "views/IFrontEnd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>

namespace velquist {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test::Local;

// Built from local calendar fields rather than a fixed number of seconds, so that expected texts
// such as "14:30:00" can be written out as wall-clock times.
const std::time_t kNow = Local(2026, 6, 10, 14, 0, 0);

// Power off goes by several names: "Shutdown" in the status lines, the balloon and the tray tip,
// "Power-off" in the countdown window, and "power off" in refusals. A text built from one noun per
// action would break these, so each is pinned here.
TEST(ActionTextsTest, PowerOffKeepsItsTextsAndTheOthersNameTheAction)
{
    EXPECT_EQ(InitialStatus(PowerAction::PowerOff), "Choose the shutdown date and time then click 'Start Timer'");
    EXPECT_EQ(ScheduledStatus(PowerAction::PowerOff), "Shutdown scheduled for specified time.");
    EXPECT_EQ(StoppedStatus(PowerAction::PowerOff), "Shutdown timer stopped as requested.");
    EXPECT_EQ(BalloonText(PowerAction::PowerOff, 20), "Shutdown will be initiated in 20 seconds.  Click here to abort");
    EXPECT_EQ(CountdownStatus(PowerAction::PowerOff, 20), "Shutdown in 20 seconds...");
    EXPECT_EQ(AbortedStatus(PowerAction::PowerOff), "Shutdown aborted as requested");
    EXPECT_EQ(RefusedStatus(PowerAction::PowerOff), "The system refused to power off.");
    EXPECT_EQ(RefusedMessage(PowerAction::PowerOff), "The system refused to power off the computer.");

    EXPECT_EQ(ScheduledStatus(PowerAction::Restart), "Restart scheduled for specified time.");
    EXPECT_EQ(BalloonText(PowerAction::Restart, 20), "Restart will be initiated in 20 seconds.  Click here to abort");
    EXPECT_EQ(InitialStatus(PowerAction::LogOff), "Choose the log off date and time then click 'Start Timer'");
    EXPECT_EQ(StoppedStatus(PowerAction::Sleep), "Sleep timer stopped as requested.");
    EXPECT_EQ(RefusedMessage(PowerAction::Lock), "The system refused to lock the session.");
    EXPECT_EQ(PostponedStatus(PowerAction::PowerOff, Local(2026, 6, 10, 23, 40, 0), Local(2026, 6, 10, 23, 30, 0)),
              "Shutdown postponed to 23:40.");
    EXPECT_EQ(BlockedText(PowerAction::Restart, "Firefox", "Downloads are in progress"),
              "Firefox is blocking the restart: Downloads are in progress");
    // The warning window, the missed schedule and the tray tip name the action too.
    EXPECT_EQ(CountdownText(PowerAction::PowerOff, 17), "Power-off in 17 seconds");
    EXPECT_EQ(CountdownText(PowerAction::Restart, 1), "Restart in 1 second");
    EXPECT_EQ(CountdownLabelsFor(PowerAction::PowerOff).title, "Power-off warning");
    EXPECT_EQ(CountdownLabelsFor(PowerAction::PowerOff).powerNow, "Power off now");
    EXPECT_EQ(CountdownLabelsFor(PowerAction::LogOff).title, "Log off warning");
    EXPECT_EQ(CountdownLabelsFor(PowerAction::LogOff).powerNow, "Log off now");
    // The cause chooses the clause: asleep gives "while the computer was asleep", a changed clock
    // gives "when the clock was changed".
    EXPECT_EQ(MissedMessage(PowerAction::Hibernate, "23:30", MissCause::Asleep),
              "The hibernate time 23:30 passed while the computer was asleep. Nothing was done.");
    EXPECT_EQ(MissedStatus(PowerAction::PowerOff, "23:30", MissCause::ClockChanged),
              "Missed: the shutdown time 23:30 passed when the clock was changed.");
    // The moment comes first and the current time second; 23:40 seen from 23:30 leaves 10 minutes.
    // Swapping them would compile, since both are time_t.
    EXPECT_EQ(ScheduledTip("Velquist", PowerAction::Lock, Local(2026, 6, 10, 23, 40, 0), Local(2026, 6, 10, 23, 30, 0)),
              "Velquist\nLock at 23:40 (10 minutes left)");
    EXPECT_EQ(KeepAwakeReason(PowerAction::Restart, "23:40"), "A restart is scheduled for 23:40");
    // The choice is stored as the enum's number, so giving an action another number would change
    // what existing settings mean.
    EXPECT_EQ(ActionFromStored(4), PowerAction::LogOff);
    EXPECT_EQ(ActionFromStored(6), PowerAction::PowerOff); // a value this build does not know
}

TEST(ActionTextsTest, EachRefusalNamesItsAction)
{
    // The status and the message differ in more than their endings: sleep becomes "put the
    // computer to sleep", and logging off and locking speak of the session instead of the
    // computer. One cannot be derived from the other by adding a word.
    const struct {
        PowerAction action;
        const char* status;
        const char* message;
    } cases[] = {
        {PowerAction::PowerOff, "The system refused to power off.", "The system refused to power off the computer."},
        {PowerAction::Restart, "The system refused to restart.", "The system refused to restart the computer."},
        {PowerAction::Sleep, "The system refused to sleep.", "The system refused to put the computer to sleep."},
        {PowerAction::Hibernate, "The system refused to hibernate.", "The system refused to hibernate the computer."},
        {PowerAction::LogOff, "The system refused to log off.", "The system refused to log off the session."},
        {PowerAction::Lock, "The system refused to lock.", "The system refused to lock the session."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RefusedStatus(c.action), c.status);
        EXPECT_EQ(RefusedMessage(c.action), c.message);
    }
}

// Seconds are counted as they are; the tip's minutes are rounded up, so it never says less than is left.
TEST(ActionTextsTest, CountsAtTheirEdges)
{
    // The singular belongs to 1 alone; 0 takes the plural.
    EXPECT_EQ(CountdownText(PowerAction::PowerOff, 0), "Power-off in 0 seconds");
    EXPECT_EQ(CountdownText(PowerAction::PowerOff, 1), "Power-off in 1 second");
    EXPECT_EQ(CountdownText(PowerAction::PowerOff, 2), "Power-off in 2 seconds");
    const std::time_t moment = Local(2026, 6, 10, 23, 40, 0);
    // The edges of the tip's format: 0 seconds is "due now", 59 seconds round up to 1 minute in
    // the singular, 59 minutes are still plain minutes, and from 60 minutes on hours appear with
    // two-digit minutes, as in "1 h 01 min".
    const struct {
        int secondsLeft;
        const char* tip;
    } cases[] = {
        {0, "Velquist\nShutdown at 23:40 (due now)"},
        {59, "Velquist\nShutdown at 23:40 (1 minute left)"},
        {59 * 60, "Velquist\nShutdown at 23:40 (59 minutes left)"},
        {60 * 60, "Velquist\nShutdown at 23:40 (1 h 00 min left)"},
        {61 * 60, "Velquist\nShutdown at 23:40 (1 h 01 min left)"},
    };
    for (const auto& c : cases) {
        // The current time is worked out backwards from the moment: 59 seconds left means
        // 23:39:01.
        EXPECT_EQ(ScheduledTip("Velquist", PowerAction::PowerOff, moment, moment - c.secondsLeft), c.tip);
    }
}

// Drives the dialog as a user or a command would, with one set of services and one settings store
// for the whole test. Calling Open() again therefore acts like the next start of the program: a
// new window over the same stored settings.
class ActionFlowTest : public ::testing::Test {
protected:
    ActionFlowTest()
    {
        m_fakes.clock.Set(kNow);
        // Turns the warning on, with its default of 20 seconds, which the expected "in 20
        // seconds..." texts rely on.
        m_fakes.store.SetDword(kSettingsKey, kCheckWarn, 2);
    }
    void Open()
    {
        // The dialog holds a reference to the view, so the old dialog must go before its view is
        // replaced.
        m_dlg.reset();
        m_view = std::make_unique<CFakeMainWindowView>();
        m_dlg = std::make_unique<CVelquistDlg>(m_fakes.services, m_settings, *m_view, m_boxes, nullptr);
        m_view->RunModal(*m_dlg);
    }
    // The user picks the action, starts a minute ahead, and the moment arrives.
    void RunToArrival(PowerAction action)
    {
        // Selecting in the fake box does not notify the dialog; OnActionChanged does that, as the
        // real window's event would.
        m_view->m_actions.SelectAction(action);
        m_dlg->OnActionChanged();
        m_dlg->OnStartTimer();
        // The pickers start one minute ahead, so 60 seconds bring the clock exactly to the moment,
        // and a moment equal to now counts as arrived.
        m_fakes.clock.Advance(60);
        // A failed ASSERT leaves this helper and not the test that called it, so the caller
        // carries on.
        ASSERT_TRUE(m_view->Tick(CVelquistDlg::kScheduleTimer));
    }

    CFakeServices m_fakes;
    CSettings m_settings {m_fakes.store};
    CFakeMessageBox m_boxes;
    std::unique_ptr<CFakeMainWindowView> m_view;
    // Declared after the view so that it is destroyed first, for the same reason as in Open().
    std::unique_ptr<CVelquistDlg> m_dlg;
};

TEST_F(ActionFlowTest, EachActionIsRememberedNamedInTheTextsAndRequested)
{
    // A null request stands for Power off, which is counted but adds no entry to the list of
    // actions.
    const struct {
        PowerAction action;
        const char* request; // what the fake records besides the power-off count
        const char* countdown;
    } cases[] = {
        {PowerAction::PowerOff, nullptr, "Shutdown in 20 seconds..."},
        {PowerAction::Restart, "restart force", "Restart in 20 seconds..."},
        {PowerAction::Sleep, "sleep force", "Sleep in 20 seconds..."},
        {PowerAction::Hibernate, "hibernate force", "Hibernate in 20 seconds..."},
        {PowerAction::LogOff, "logoff force", "Log off in 20 seconds..."},
        {PowerAction::Lock, "lock force", "Lock in 20 seconds..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ActionLabel(c.action));
        // The fake lives through the whole loop. Its list is cleared for each case, while its
        // count keeps growing and is compared with the value from before.
        m_fakes.powerOff.m_actions.clear();
        const int before = m_fakes.powerOff.Requests();
        Open();
        RunToArrival(c.action);
        // Choosing in the window stores the action at once, unlike a start by command, which
        // leaves the setting alone.
        EXPECT_EQ(m_settings.ReadDword(Setting::Action), static_cast<std::uint32_t>(c.action));
        EXPECT_EQ(m_view->m_status, c.countdown);
        EXPECT_FALSE(m_view->m_actions.m_enabled); // the box waits with the pickers
        // The request goes out when the countdown's own timer fires, not when the moment arrives.
        ASSERT_TRUE(m_view->Tick(CVelquistDlg::kShutdownTimer));
        EXPECT_EQ(m_fakes.powerOff.Requests(), before + 1);
        if (c.request != nullptr) {
            EXPECT_THAT(m_fakes.powerOff.m_actions, ElementsAre(c.request));
        } else {
            EXPECT_THAT(m_fakes.powerOff.m_actions, IsEmpty()); // the power-off's own path, as before
        }
    }
    // The next window opens with the last choice, and its first status line names it.
    Open();
    // Lock was the last case of the loop, and the new dialog reads it from the store they share.
    EXPECT_EQ(m_view->m_actions.m_selected, PowerAction::Lock);
    EXPECT_EQ(m_view->m_status, "Choose the lock date and time then click 'Start Timer'");
}

// Sleep and Lock leave the session running, so the window returns to idle with its icon in the
// tray. After a restart request the session is ending: the icon stays away and IsTimerRunning()
// remains true. In each case Status and Cancel find no schedule any more.
TEST_F(ActionFlowTest, AfterSleepOrLockTheWindowIsIdleAgainAndAfterRestartNothingIsLeftToAct)
{
    for (const PowerAction action : {PowerAction::Sleep, PowerAction::Lock, PowerAction::Restart}) {
        SCOPED_TRACE(ActionLabel(action));
        // The run before moved the clock by 60 seconds; without the reset the second status would
        // say 14:02 instead of 14:01.
        m_fakes.clock.Set(kNow);
        Open();
        // Written after the window opened and still effective, because the setting is read when
        // the moment arrives.
        m_settings.WriteDword(Setting::CheckWarn, kCheckWarnOff);
        RunToArrival(action);
        // Even without a warning the request passes through the shutdown timer, so the test has to
        // fire it.
        ASSERT_TRUE(m_view->Tick(CVelquistDlg::kShutdownTimer));
        EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0}).text, "No schedule.");
        EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Cancel, {}, 0, 0}).exitCode, 1);
        const bool sessionGoesOn = action != PowerAction::Restart;
        EXPECT_EQ(m_dlg->IsTimerRunning(), !sessionGoesOn);
        EXPECT_EQ(m_view->m_tray.Present(), sessionGoesOn);
        if (sessionGoesOn) {
            EXPECT_EQ(m_view->m_status, ActionNoun(action) + " requested at 14:01.");
            EXPECT_TRUE(m_view->Enabled(MainControl::StartButton));
        }
    }
}

TEST_F(ActionFlowTest, WithoutClosingProgramsABlockingProgramIsNamedInTheRefusal)
{
    // Programs are not forced to close, so the request is recorded as "restart ask" where the
    // default gives "restart force". This is what lets a program block it.
    m_settings.WriteClosePrograms(false);
    m_fakes.powerOff.Block("Firefox", "Downloads are in progress");
    Open();
    RunToArrival(PowerAction::Restart);
    ASSERT_TRUE(m_view->Tick(CVelquistDlg::kShutdownTimer));
    EXPECT_THAT(m_fakes.powerOff.m_actions, ElementsAre("restart ask"));
    ASSERT_EQ(m_boxes.Records().size(), 1U);
    // The general refusal, an empty line, then the blocking program with its own reason.
    EXPECT_EQ(
        m_boxes.Records()[0].text,
        "The system refused to restart the computer.\n\nFirefox is blocking the restart: Downloads are in progress");
    EXPECT_EQ(m_view->m_status, "The system refused to restart.");
    EXPECT_FALSE(m_dlg->IsTimerRunning());
    // A refusal ends the schedule, so the action box, disabled while the timer ran, can be used
    // again.
    EXPECT_TRUE(m_view->m_actions.m_enabled);
}

TEST_F(ActionFlowTest, AnActionTheSystemCannotDoIsDisabledWithItsReason)
{
    // Stored before Open(), because the dialog reads the remembered action as it opens.
    m_settings.WriteAction(PowerAction::Hibernate);
    m_fakes.powerOff.m_unavailable[PowerAction::Hibernate] = "The system has no swap space to hibernate to.";
    Open();
    EXPECT_EQ(m_view->m_actions.m_unavailable[PowerAction::Hibernate], "The system has no swap space to hibernate to.");
    EXPECT_EQ(m_view->m_actions.m_unavailable.size(), 1U);
    // The remembered choice gives way to Power off for this run, and stays remembered.
    EXPECT_EQ(m_view->m_actions.m_selected, PowerAction::PowerOff);
    EXPECT_EQ(m_view->m_status, "Choose the shutdown date and time then click 'Start Timer'");
    EXPECT_EQ(m_settings.Action(), PowerAction::Hibernate);

    // A command that names the action is not switched to Power off as the window's choice was. It
    // is refused with the system's reason, so a script does not get another action than it asked
    // for.
    InstanceCommand start {InstanceCommand::Kind::Start, PowerAction::Hibernate, kNow + 60, 0};
    const InstanceReply reply = m_dlg->OnCommand(start);
    EXPECT_EQ(reply.exitCode, 2);
    EXPECT_EQ(reply.text, "Hibernate is not available: The system has no swap space to hibernate to.");
    EXPECT_FALSE(m_dlg->IsTimerRunning());
}

// Runs one schedule through its life by commands alone: nothing to report, started, a refused
// replacement, arrival, postponed during the countdown, cancelled, and started again with the
// window's choice.
TEST_F(ActionFlowTest, CommandsStartReportPostponeAndCancelTheSchedule)
{
    Open();
    // The command's fields are the kind, the action, the moment and the seconds. An empty action
    // means none was named.
    EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0}).exitCode, 1);
    EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Cancel, {}, 0, 0}).text, "No schedule.");

    InstanceReply reply = m_dlg->OnCommand({InstanceCommand::Kind::Start, PowerAction::Restart, kNow + 1800, 0});
    EXPECT_EQ(reply.exitCode, 0);
    EXPECT_EQ(reply.text, "Restart at 2026-06-10 14:30:00, in 30m0s.");
    EXPECT_EQ(m_view->m_status, "Restart scheduled for specified time.");
    // A start by command hides the window; the schedule goes on without it.
    EXPECT_EQ(m_view->m_shown.back(), WindowShow::Hide);
    EXPECT_EQ(m_view->m_actions.m_selected, PowerAction::Restart);
    EXPECT_FALSE(m_fakes.store.Has(kSettingsKey, kAction)); // a script's choice is not the user's

    // A start that the check refuses changes nothing of the schedule that runs.
    reply = m_dlg->OnCommand({InstanceCommand::Kind::Start, PowerAction::Lock, kNow - 1, 0});
    EXPECT_EQ(reply.exitCode, 2);
    EXPECT_EQ(reply.text, "Incorrect Time: Error,  time chosen is earlier than the current time,");
    EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0}).action, PowerAction::Restart);

    // Postponed during the countdown: no request at the old moment, the new one arrives later.
    m_fakes.clock.Advance(1800);
    ASSERT_TRUE(m_view->Tick(CVelquistDlg::kScheduleTimer));
    ASSERT_TRUE(m_view->Timer(CVelquistDlg::kShutdownTimer));
    // During the countdown no time is left, so Status says "in 0s" and adds the countdown's own
    // line.
    EXPECT_THAT(m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0}).text,
                ::testing::EndsWith("in 0s. Restart in 20 seconds..."));
    // The postponement is added to the scheduled moment: 14:30 plus 600 seconds is 14:40. The
    // clock also stands at 14:30 here, so the next Status reports 10 minutes left.
    reply = m_dlg->OnCommand({InstanceCommand::Kind::Postpone, {}, 0, 600});
    EXPECT_EQ(reply.text, "Restart postponed to 14:40.");
    EXPECT_EQ(m_view->m_status, "Restart postponed to 14:40.");
    // Postponing must stop the countdown's timer; left running, it would send the request at the
    // old moment. Tick returns false because there is no timer to fire.
    EXPECT_FALSE(m_view->Timer(CVelquistDlg::kShutdownTimer));
    EXPECT_FALSE(m_view->Tick(CVelquistDlg::kShutdownTimer));
    ASSERT_TRUE(m_view->Tick(CVelquistDlg::kScheduleTimer)); // not yet
    EXPECT_FALSE(m_view->Timer(CVelquistDlg::kShutdownTimer));
    reply = m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0});
    EXPECT_EQ(reply.text, "Restart at 2026-06-10 14:40:00, in 10m0s.");
    // 1800 seconds from the start plus 600 from the postponement.
    EXPECT_EQ(reply.moment, kNow + 2400);

    reply = m_dlg->OnCommand({InstanceCommand::Kind::Cancel, {}, 0, 0});
    EXPECT_EQ(reply.exitCode, 0);
    EXPECT_EQ(reply.text, "Restart timer stopped as requested.");
    EXPECT_FALSE(m_view->Timer(CVelquistDlg::kScheduleTimer));
    EXPECT_EQ(m_fakes.powerOff.Requests(), 0);
    EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Postpone, {}, 0, 600}).exitCode, 1);

    // A caller that names no action (D-Bus Start with "") takes the window's choice.
    m_view->m_actions.SelectAction(PowerAction::Lock);
    // Counts from the fake clock, which now stands 1800 seconds after kNow, so the reply still
    // ends with 30 minutes.
    reply = m_dlg->OnCommand({InstanceCommand::Kind::Start, {}, m_fakes.clock.Now() + 1800, 0});
    EXPECT_THAT(reply.text, ::testing::StartsWith("Lock at "));
    EXPECT_THAT(reply.text, ::testing::EndsWith(", in 30m0s."));
    EXPECT_EQ(m_view->m_status, "Lock scheduled for specified time.");
    EXPECT_EQ(m_view->m_actions.m_selected, PowerAction::Lock);
}

// The limits of the command line hold for every caller of the running copy: nothing is clamped into range.
TEST_F(ActionFlowTest, CommandsBeyondTheLimitsAreRefusedAndChangeNothing)
{
    Open();
    // A valid schedule has to be running first, so that each refusal below can be shown to leave
    // its action and moment as they were.
    ASSERT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Start, PowerAction::Restart, kNow + 1800, 0}).exitCode, 0);
    // The fifth field, where given, marks a start as a delay counted from now; its seconds then
    // count and its moment does not. 367 days is one day over the limit, and a postponement of 0
    // is refused like one that is too long.
    const struct {
        InstanceCommand command;
        const char* text;
    } cases[] = {
        {{InstanceCommand::Kind::Start, PowerAction::Lock, 253402300800, 0}, // 10000-01-01
         "The moment lies too far ahead: the latest date is 2999-12-31."},
        {{InstanceCommand::Kind::Start, PowerAction::Lock, 0, 367 * 24 * 3600, true},
         "The delay must be at most 366 days."},
        {{InstanceCommand::Kind::Postpone, {}, 0, INT_MAX},
         "The postponement must be longer than zero and at most 366 days."},
        {{InstanceCommand::Kind::Postpone, {}, 0, 0},
         "The postponement must be longer than zero and at most 366 days."},
    };
    for (const auto& c : cases) {
        const InstanceReply reply = m_dlg->OnCommand(c.command);
        EXPECT_EQ(reply.exitCode, 2);
        EXPECT_EQ(reply.text, c.text);
        // Asked after each refusal: the Restart at 14:30 must still be there, not replaced by Lock
        // and not moved.
        const InstanceReply status = m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0});
        EXPECT_EQ(status.action, PowerAction::Restart);
        EXPECT_EQ(status.moment, kNow + 1800);
    }
    // A postponement within its limit that would carry the moment past the latest date.
    ASSERT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Start, {}, Local(2999, 12, 31, 23, 0, 0), 0}).exitCode, 0);
    const InstanceReply late = m_dlg->OnCommand({InstanceCommand::Kind::Postpone, {}, 0, 3600});
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_EQ(late.text, "The moment lies too far ahead: the latest date is 2999-12-31.");
    // The refused postponement must leave the moment at 23:00 and not move it to the latest one
    // allowed.
    EXPECT_EQ(m_dlg->OnCommand({InstanceCommand::Kind::Status, {}, 0, 0}).moment, Local(2999, 12, 31, 23, 0, 0));
}

TEST_F(ActionFlowTest, OptionsShowAndStoreTheCloseProgramsChoice)
{
    Open();
    std::vector<bool> shown;
    // Runs while the options window is open: it notes what the box showed, flips it and presses
    // OK, so each OnOptions() call stores the opposite of what it found.
    m_view->m_options.m_whileOpen = [&](CFakeOptionsView& options) {
        shown.push_back(options.m_closePrograms);
        options.m_closePrograms = !options.m_closePrograms;
        options.Dialog().OnOK();
    };
    m_dlg->OnOptions(); // never stored: on; unchecked and stored
    // The choice is stored with the same number for "off" as the warning setting, hence the
    // constant's name.
    EXPECT_EQ(m_settings.ReadDword(Setting::ClosePrograms), kCheckWarnOff);
    // The second opening shows the stored "off" and flips it back, which proves that the dialog
    // reads the setting and does not just show its default.
    m_dlg->OnOptions();
    EXPECT_THAT(shown, ElementsAre(true, false));
    EXPECT_TRUE(m_settings.ClosePrograms());
}

// A front end whose main window plays m_session while open.
class CFakeFrontEnd final : public IFrontEnd {
public:
    // The front end owns the boxes, dialogs and GUI thread it hands out by reference, so it has to
    // outlive the application that uses them.
    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_dialogs; }
    IGuiThread& GuiThread() override { return m_gui; }
    std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) override
    {
        ++m_windows;
        // Runs before the view exists, which lets a test make time pass between reading the
        // arguments and having a window.
        if (m_onCreate) {
            m_onCreate();
        }
        auto view = std::make_unique<CFakeMainWindowView>();
        // The session is copied into the view here, so a test has to set it before it runs the
        // application.
        view->m_whileOpen = m_session;
        view->m_onEnd = std::move(onEnd);
        m_lastView = view.get();
        return view;
    }
    void Quit() override { }

    std::function<void()> m_onCreate;
    CFakeMessageBox m_boxes;
    CFakeUpdateDialogs m_dialogs;
    CFakeGuiThread m_gui;
    std::function<void(CFakeMainWindowView&)> m_session;
    CFakeMainWindowView* m_lastView = nullptr;
    int m_windows = 0;
};

// Two sets of services stand for two processes: the running copy and a later start, each with its
// own console, clock and instance channel. The link between the channels is the one way a command
// gets across.
class HandOverTest : public ::testing::Test {
protected:
    HandOverTest()
    {
        // Both clocks show the same time, so a delay means the same moment whichever side works it
        // out.
        m_running.clock.Set(kNow);
        m_later.clock.Set(kNow);
        m_later.instance.Link(m_running.instance);
    }
    // A later start with these arguments, while the running copy's window is open.
    int Later(const std::vector<std::string>& args)
    {
        // Each later start gets a front end of its own, so the count of windows shows that this
        // start opened none, whatever the running copy has open.
        CFakeFrontEnd frontEnd;
        CVelquistApp app(m_later.services, frontEnd, "Velquist", "", args);
        app.InitInstance();
        EXPECT_EQ(frontEnd.m_windows, 0);
        EXPECT_THAT(m_later.startupLog.m_created, IsEmpty());
        return app.ExitCode();
    }
    // The test's session plays inside InitInstance, while the window is open. Calls to Later()
    // from a session are therefore nested in this one, and the exit code is read after the window
    // has closed.
    int Run(const std::vector<std::string>& args)
    {
        CVelquistApp app(m_running.services, m_frontEnd, "Velquist", "", args);
        app.InitInstance();
        return app.ExitCode();
    }

    CFakeServices m_running;
    CFakeServices m_later;
    CFakeFrontEnd m_frontEnd;
};

TEST_F(HandOverTest, ALaterStartHandsItsCommandToTheRunningCopyAndPrintsTheReply)
{
    // Just stores the session; it is played when Run({}) opens the window at the end of the test.
    m_frontEnd.m_session = [&](CFakeMainWindowView& view) {
        EXPECT_EQ(Later({"--in", "1m", "--action", "restart"}), 0);
        EXPECT_THAT(m_later.console.m_out, ElementsAre("Restart at 2026-06-10 14:01:00, in 1m0s."));
        EXPECT_TRUE(view.Dialog().IsTimerRunning());
        EXPECT_EQ(view.m_shown.back(), WindowShow::Hide);

        // Output of successive later starts adds up in one console, so it is cleared before each
        // exact comparison.
        m_later.console.m_out.clear();
        EXPECT_EQ(Later({"--status"}), 0);
        EXPECT_THAT(m_later.console.m_out, ElementsAre("Restart at 2026-06-10 14:01:00, in 1m0s."));
        EXPECT_EQ(Later({"--cancel"}), 0);
        EXPECT_FALSE(view.Dialog().IsTimerRunning());
        m_later.console.m_out.clear();
        EXPECT_EQ(Later({"--status"}), 1);
        EXPECT_THAT(m_later.console.m_out, ElementsAre("No schedule."));

        // A plain start brings the window forward.
        EXPECT_EQ(Later({}), 0);
        EXPECT_EQ(view.m_shown.back(), WindowShow::ShowForeground);
        // Wrong input never reaches the running copy.
        const auto sent = m_later.instance.m_sent.size();
        // The later start reads its own arguments and stops at the bad duration with code 2. The
        // unchanged number of sent commands shows that nothing was passed on.
        EXPECT_EQ(Later({"--in", "soon"}), 2);
        EXPECT_EQ(m_later.instance.m_sent.size(), sent);
        // The error list is not cleared in this test, so a single entry also shows that the
        // earlier starts reported no errors.
        EXPECT_THAT(m_later.console.m_err,
                    ElementsAre("Velquist: --in 'soon' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"));
    };
    EXPECT_EQ(Run({}), 0);
    // The restart was cancelled within the session, so no request was made.
    EXPECT_EQ(m_running.powerOff.Requests(), 0);
}

TEST_F(HandOverTest, TheFirstStartRunsItsOwnCommandOrEndsWhenThereIsNothingToActOn)
{
    m_frontEnd.m_session = [&](CFakeMainWindowView& view) {
        EXPECT_TRUE(view.Dialog().IsTimerRunning());
        // --in counts from the moment the window is ready, not from the parse.
        EXPECT_EQ(view.Dialog().Moment(), kNow + 30 + 600);
        EXPECT_EQ(view.m_time, (ClockTime {14, 10, 30}));
        EXPECT_EQ(view.m_actions.m_selected, PowerAction::Sleep);
        EXPECT_FALSE(view.m_visible);
    };
    m_frontEnd.m_onCreate = [&] { m_running.clock.Advance(30); }; // a slow start-up
    EXPECT_EQ(Run({"--in", "10m", "--action", "sleep"}), 0);
    EXPECT_EQ(m_frontEnd.m_windows, 1);
    // The first start also takes the role of the running copy, ready to answer later ones.
    EXPECT_TRUE(m_running.instance.Serving());

    // No running copy to ask: no window and no log.
    CFakeServices alone;
    CFakeFrontEnd frontEnd;
    // Both runs share one console, which is why "No schedule." is expected twice below. Each ends
    // with code 1 and without a window.
    for (const auto& args : {std::vector<std::string> {"--status"}, std::vector<std::string> {"--cancel"}}) {
        CVelquistApp app(alone.services, frontEnd, "Velquist", "", args);
        app.InitInstance();
        EXPECT_EQ(app.ExitCode(), 1);
    }
    EXPECT_THAT(alone.console.m_out, ElementsAre("No schedule.", "No schedule."));
    CVelquistApp version(alone.services, frontEnd, "Velquist", "", {"--version"});
    version.InitInstance();
    EXPECT_EQ(version.ExitCode(), 0);
    EXPECT_EQ(alone.console.m_out.back(), "Velquist 1.0.0.6");
    EXPECT_EQ(frontEnd.m_windows, 0);
    EXPECT_THAT(alone.startupLog.m_created, IsEmpty());
}

// Code 2 rather than the 1 of "No schedule.": a copy exists but gave no answer, so nothing is
// known about its schedule.
TEST_F(HandOverTest, ARunningCopyThatDoesNotAnswerIsReported)
{
    EXPECT_EQ(Later({"--status"}), 2); // linked, but nobody serves
    EXPECT_THAT(m_later.console.m_err, ElementsAre("Velquist: the running copy of Velquist does not answer."));
}

// A command only looks for the running copy: it never claims (which would keep a starting copy out), and a copy
// that runs where the command cannot reach it is never reported as "nothing scheduled".
TEST_F(HandOverTest, CommandsLookForTheRunningCopyWithoutClaimingAndTellAnUnreachableOneFromNone)
{
    using Presence = IInstanceChannel::Presence;
    const std::string unreachable
        = "Velquist: a copy of Velquist runs, but this command cannot reach it from here (run it in that copy's "
          "session).";
    // Where no copy runs, the answer goes to the output with code 1. Where one runs but cannot be
    // reached or does not answer, the message goes to the errors with code 2, so a script can tell
    // "nothing scheduled" from "not known".
    const struct {
        Presence presence;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> out;
        std::vector<std::string> err;
    } cases[] = {
        {Presence::None, {"--status"}, 1, {"No schedule."}, {}},
        {Presence::None, {"--cancel"}, 1, {"No schedule."}, {}},
        {Presence::None, {"--postpone", "5m"}, 1, {"No schedule."}, {}},
        {Presence::Unreachable, {"--status"}, 2, {}, {unreachable}},
        {Presence::Unreachable, {"--cancel"}, 2, {}, {unreachable}},
        {Presence::Running, {"--status"}, 2, {}, {"Velquist: the running copy of Velquist does not answer."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // New services for each case keep both consoles and the count of claims free of earlier
        // cases, so whole lists can be compared.
        CFakeServices later;
        later.instance.m_presence = c.presence;
        CFakeFrontEnd frontEnd;
        CVelquistApp app(later.services, frontEnd, "Velquist", "", c.args);
        app.InitInstance();
        EXPECT_EQ(app.ExitCode(), c.exitCode);
        EXPECT_EQ(later.console.m_out, c.out);
        EXPECT_EQ(later.console.m_err, c.err);
        // Looking for a copy must not take its place: a claim by a short-lived command could turn
        // away a real start at that moment.
        EXPECT_EQ(later.instance.m_claims, 0);
        EXPECT_EQ(frontEnd.m_windows, 0);
    }
}

} // namespace
} // namespace velquist
