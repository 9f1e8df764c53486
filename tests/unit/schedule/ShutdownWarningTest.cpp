/*
 * Checks what the shutdown warning does, and in which order, when a moment arrives, a notice is
 * clicked or fails, or a power-off is refused. The window, the tray and the power-off fake write
 * to one shared journal, so a test can compare calls to different partners as one sequence;
 * message boxes go to their own record. A test sets the stored settings or the fakes' behaviour,
 * empties the journal with Take(), triggers one step and compares what was written. Where a test
 * needs a fresh state, it builds its own warning, sometimes with its own journals.
 */
#include "schedule/ShutdownWarning.h"

#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakePowerOff.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/fake/CFakeTrayIcon.h"
#include "settings/CSettings.h"
#include "views/IMessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velquist {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The main window's part, written to the same journal as the tray and the power-off request.
class CJournalWindow final : public IShutdownWindow {
public:
    // Keeps a reference, not a copy: the vector must outlive the window, and entries land between
    // those of the tray and the power-off when they share it.
    explicit CJournalWindow(std::vector<std::string>& journal) : m_journal(journal) { }
    void SetShutdownTimer(int periodMs) override
    {
        m_journal.push_back("SetShutdownTimer " + std::to_string(periodMs));
    }
    void KillShutdownTimer() override { m_journal.push_back("KillShutdownTimer"); }
    void SetStatus(const std::string& text) override { m_journal.push_back("SetStatus " + text); }
    // The flag becomes part of the entry, so an expected list tells a window brought to the front
    // from one merely shown.
    void ShowWindow(bool foreground) override { m_journal.push_back(foreground ? "ShowWindow front" : "ShowWindow"); }
    void StopTimer() override { m_journal.push_back("StopTimer"); }
    void ShowCountdownWindow() override { m_journal.push_back("ShowCountdownWindow"); }
    void PostponeCountdown(int minutes) override { m_journal.push_back("Postpone " + std::to_string(minutes)); }
    void ScheduleDone() override { m_journal.push_back("ScheduleDone"); }

private:
    std::vector<std::string>& m_journal;
};

// The notification area and the message boxes as the warning reaches them, written to the fakes' journals.
class CTrayListener final : public IScheduleListener {
public:
    CTrayListener(CFakeTrayIcon& tray, CFakeMessageBox& boxes) : m_tray(tray), m_boxes(boxes) { }
    // Calls to the empty overrides in this class leave no trace, so the journal checks neither
    // require nor forbid them. Give one a body before a test relies on it.
    void SetTimer(int, int) override { }
    void KillTimer(int) override { }
    void OnStateChanged(bool) override { }
    void OnStatusText(const std::string&) override { }
    void ShowMoment(std::time_t) override { }
    void ShowAction(PowerAction) override { }
    void OnActionAvailability(PowerAction, const ActionAvailability&) override { }
    void ShowWindow(bool) override { }
    void HideWindow() override { }
    void ShowMessage(const std::string& text, const std::string& caption, MessageKind kind) override
    {
        // An error gets the error icon and any other kind the information icon, so a test can read
        // the kind back from the recorded box.
        m_boxes.Show(text, caption, MbButtons::Ok, kind == MessageKind::Error ? MbIcon::Error : MbIcon::Information);
    }
    bool IsCountdownShown() const override { return false; }
    void ShowCountdown(PowerAction, const std::string&) override { }
    void HideCountdown() override { }
    bool HasNotificationArea() const override { return m_tray.IsTrayAvailable(); }
    void AddIcon(const std::string& tip) override { m_tray.AddTrayIcon(tip); }
    void RemoveIcon() override { m_tray.RemoveTrayIcon(); }
    void SetIconTip(const std::string& tip) override { m_tray.SetTip(tip); }
    bool ShowNotice(const std::string& title, const std::string& text, int timeoutMs) override
    {
        // The tray's answer goes back to the warning, which is how SetNoticesWork(false) leads to
        // the window showing the countdown instead.
        return m_tray.ShowTrayBalloon(title, text, timeoutMs);
    }
    void WithdrawNotice() override { m_tray.CloseTrayBalloon(); }
    void SetNoticeAction(const std::string& label) override { m_tray.SetBalloonAction(label); }

private:
    CFakeTrayIcon& m_tray;
    CFakeMessageBox& m_boxes;
};

// The fixture's members are declared in the order they depend on each other: the journal before
// the fakes that point to it, the store before the settings, and the warning last. Destruction
// runs the other way, so the warning goes first, while everything it was given still exists.
class ShutdownWarningTest : public ::testing::Test {
protected:
    // Leaves an "AddTrayIcon" entry in the journal before the test body starts, which is why tests
    // that compare a whole journal call Take() first or expect that entry.
    void SetUp() override { m_warning.AddTrayIcon(); }

    // The journal of what follows, without what came before.
    std::vector<std::string> Take()
    {
        // Swapping with an empty vector empties the journal in place. The fakes hold its address,
        // so the object itself must stay the same.
        std::vector<std::string> taken;
        taken.swap(m_journal);
        return taken;
    }

    static constexpr const char* kTitle = "Velquist - test title";
    std::vector<std::string> m_journal;
    CFakeRegistryStore m_store;
    CSettings m_settings {m_store};
    CFakeMessageBox m_boxes;
    CFakePowerOff m_powerOff {&m_journal};
    CFakeTrayIcon m_tray {&m_journal};
    CJournalWindow m_window {m_journal};
    CTrayListener m_listener {m_tray, m_boxes};
    CShutdownWarning m_warning {m_window, m_listener, m_settings, m_powerOff, kTitle};
};

TEST_F(ShutdownWarningTest, ArrivalFollowsTheStoredWarningSettings)
{
    // The number after the bar is the notice's timeout in milliseconds: 20 seconds gives 20000,
    // the same period that SetShutdownTimer receives.
    const std::string balloon = std::string("ShowTrayBalloon ") + kTitle + "|Shutdown will be initiated in ";
    const std::vector<std::string> twenty = {balloon + "20 seconds.  Click here to abort|20000",
                                             "SetStatus Shutdown in 20 seconds...", "SetShutdownTimer 20000"};
    // With no warning to show, the journal holds a short timer alone: no balloon and no status.
    // The power-off still goes through OnShutdownTimer.
    const std::vector<std::string> immediate = {"SetShutdownTimer 100"};
    // 2147483 seconds are 2147483000 ms, just below the largest 32-bit int, 2147483647. One second
    // more would be 2147484000 and no longer fit, so longer settings stop at this value, in the
    // texts as well as in the timer.
    const std::vector<std::string> clamped
        = {balloon + "2147483 seconds.  Click here to abort|2147483000", "SetStatus Shutdown in 2147483 seconds...",
           "SetShutdownTimer 2147483000"};
    // The stored flag warns when it is 0, 2 or absent, and 1 or 3 goes straight to the short
    // timer. The text is read as a leading number: "12a" gives 12, an empty text or " 7" gives the
    // default 20, while "0", "-5" and "abc" mean no waiting time and so no warning.
    const struct {
        std::optional<std::uint32_t> checkWarn;
        std::optional<std::string> editWarn;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, std::nullopt, twenty}, // a fresh user: warning on, 20 seconds
        {2, "20", twenty},
        {0, "", twenty},
        {2, " 7", twenty}, // a leading blank counts as the default
        {1, "20", immediate},
        {3, "20", immediate},
        {2, "0", immediate},
        {2, "-5", immediate},
        {2, "abc", immediate},
        {0,
         "12a",
         {balloon + "12 seconds.  Click here to abort|12000", "SetStatus Shutdown in 12 seconds...",
          "SetShutdownTimer 12000"}},
        {2,
         "999",
         {balloon + "999 seconds.  Click here to abort|999000", "SetStatus Shutdown in 999 seconds...",
          "SetShutdownTimer 999000"}},
        {2, "2147483", clamped}, // the longest period a timer can hold
        {2, "2147484", clamped}, // one more would overflow it
        {2, "999999999", clamped}, // the longest text the reader takes
    };
    for (const auto& c : cases) {
        // A new store for each case keeps an absent value really absent; a shared one would still
        // hold what the case before had written.
        CFakeRegistryStore store;
        CSettings settings(store);
        if (c.checkWarn) {
            store.SetDword(kSettingsKey, kCheckWarn, *c.checkWarn);
        }
        if (c.editWarn) {
            store.SetString(kSettingsKey, kEditWarn, *c.editWarn);
        }
        // Uses the fixture's window and tray, so its calls reach m_journal. The Take() below drops
        // the entry for its icon before the arrival is recorded.
        CShutdownWarning warning(m_window, m_listener, settings, m_powerOff, kTitle);
        warning.AddTrayIcon();
        Take();
        warning.StartShutdownWarning();
        EXPECT_EQ(Take(), c.expected) << "CheckWarn " << (c.checkWarn ? std::to_string(*c.checkWarn) : "absent")
                                      << ", EditWarn " << c.editWarn.value_or("absent");
    }
    // Starting the warning just sets a timer; the request waits for OnShutdownTimer, which no case
    // here calls.
    EXPECT_EQ(m_powerOff.Requests(), 0);
}

TEST_F(ShutdownWarningTest, WhatEachNotificationDoesBeforeAndAfterTheFirstNotice)
{
    // The rows share one warning, so their order matters: those before the notice come first, and
    // a row moved below the first "true" would run with the notice already shown. Before it, a
    // left click on the icon is the one event with an effect. After it, a balloon click aborts, a
    // failed balloon opens the countdown window, and the postpone button asks for 10 minutes.
    const struct {
        bool afterNotice;
        NoticeEvent event;
        std::vector<std::string> expected;
    } cases[] = {
        {false, NoticeEvent::IconLeftClick, {"ShowWindow"}},
        {false, NoticeEvent::BalloonClick, {}},
        {false, NoticeEvent::BalloonClosed, {}},
        {false, NoticeEvent::OtherIconClick, {}},
        {false, NoticeEvent::BalloonFailed, {}},
        {false, NoticeEvent::BalloonPostpone, {}},
        {true, NoticeEvent::IconLeftClick, {"ShowWindow"}},
        {true, NoticeEvent::BalloonClick, {"StopTimer", "ShowWindow front", "SetStatus Shutdown aborted as requested"}},
        {true, NoticeEvent::BalloonClosed, {}},
        {true, NoticeEvent::OtherIconClick, {}},
        {true, NoticeEvent::BalloonFailed, {"ShowWindow front", "ShowCountdownWindow"}}, // the only warning left
        {true, NoticeEvent::BalloonPostpone, {"Postpone 10"}},
    };
    EXPECT_EQ(m_warning.LiveCallback(), TrayCallback::TrayNotify);
    for (const auto& c : cases) {
        // Starts the notice once, at the first row that needs it; from then on the live callback
        // is BalloonNotify and the condition is false.
        if (c.afterNotice && m_warning.LiveCallback() == TrayCallback::TrayNotify) {
            m_warning.StartShutdownWarning();
            EXPECT_EQ(m_warning.LiveCallback(), TrayCallback::BalloonNotify);
        }
        Take();
        m_warning.OnTrayEvent(c.event);
        EXPECT_EQ(Take(), c.expected) << "event " << static_cast<int>(c.event) << (c.afterNotice ? " after" : " before")
                                      << " the notice";
    }
}

// Without a warning there is no notice to click, so the callback stays TrayNotify and a balloon
// click aborts nothing.
TEST_F(ShutdownWarningTest, ArrivalWithoutWarningKeepsTheIconsOwnCallback)
{
    m_store.SetDword(kSettingsKey, kCheckWarn, 1);
    m_warning.StartShutdownWarning();
    EXPECT_EQ(m_warning.LiveCallback(), TrayCallback::TrayNotify);
    Take();
    m_warning.OnTrayEvent(NoticeEvent::BalloonClick);
    EXPECT_THAT(Take(), IsEmpty());
}

// The journal fixes the order: the timer is stopped and the icon removed before the request goes
// out. When the request is not refused, no message box follows.
TEST_F(ShutdownWarningTest, ShutdownRequestRemovesTheIconThenAsksOnce)
{
    Take();
    m_warning.OnShutdownTimer();
    EXPECT_THAT(Take(), ElementsAre("KillShutdownTimer", "RemoveTrayIcon", "RequestPowerOff"));
    EXPECT_FALSE(m_tray.Present());
    EXPECT_THAT(m_boxes.Records(), IsEmpty());
}

TEST_F(ShutdownWarningTest, RefusedRequestBringsTheWindowBackIdleWithTheReasonWhenItArrives)
{
    m_powerOff.Refuse("Interactive authentication required.");
    // Splits the request from its answer, so the state between the two can be looked at: the
    // request is out, PowerOffPending() is true, and no message has been shown yet.
    m_powerOff.SetAnswersLater(true);
    Take();
    m_warning.OnShutdownTimer();
    EXPECT_THAT(Take(), ElementsAre("KillShutdownTimer", "RemoveTrayIcon", "RequestPowerOff"));
    EXPECT_TRUE(m_warning.PowerOffPending());
    EXPECT_THAT(m_boxes.Records(), IsEmpty());

    m_powerOff.Answer();
    EXPECT_FALSE(m_warning.PowerOffPending());
    // The icon was removed before the request, so a refusal adds it again first, then stops the
    // schedule, sets the status and brings the window forward.
    EXPECT_THAT(Take(),
                ElementsAre(std::string("AddTrayIcon ") + kTitle, "StopTimer",
                            "SetStatus The system refused to power off.", "ShowWindow front"));
    EXPECT_TRUE(m_tray.Present());
    const auto boxes = m_boxes.Records();
    ASSERT_EQ(boxes.size(), 1U);
    // The box joins the general refusal and the system's own reason with an empty line between
    // them.
    EXPECT_EQ(boxes[0].text, "The system refused to power off the computer.\n\nInteractive authentication required.");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].icon, MbIcon::Error);
}

// The warning is destroyed while its request is still open, and the power-off fake outlives it.
// The late answer must not reach the destroyed object: neither the journal nor the message boxes
// may change.
TEST_F(ShutdownWarningTest, AnAnswerAfterTheWindowIsGoneFindsNobody)
{
    m_powerOff.Refuse("no");
    m_powerOff.SetAnswersLater(true);
    {
        CShutdownWarning warning(m_window, m_listener, m_settings, m_powerOff, kTitle);
        warning.OnShutdownTimer();
    }
    Take();
    m_powerOff.Answer();
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_THAT(m_boxes.Records(), IsEmpty());
}

TEST_F(ShutdownWarningTest, WithoutANoticeTheWindowShowsTheCountdown)
{
    m_tray.SetNoticesWork(false);
    Take();
    m_warning.StartShutdownWarning();
    const std::vector<std::string> journal = Take();
    // Stops the test if the length is wrong, because begin() + 1 on an empty journal would be out
    // of range. The first entry is left out of the comparison; the rest shows the window brought
    // forward before the timer starts.
    ASSERT_EQ(journal.size(), 4U);
    EXPECT_THAT(std::vector<std::string>(journal.begin() + 1, journal.end()),
                ElementsAre("SetStatus Shutdown in 20 seconds...", "ShowWindow front", "SetShutdownTimer 20000"));
}

TEST_F(ShutdownWarningTest, OnlyANoticeThatMayStillBeOnScreenIsWithdrawn)
{
    const struct {
        const char* name;
        bool noticesWork;
        std::optional<NoticeEvent> event; // what the server reported before the withdrawal
        std::vector<std::string> expected;
    } cases[] = {
        {"on screen", true, std::nullopt, {"CloseTrayBalloon"}},
        {"clicked", true, NoticeEvent::BalloonClick, {"CloseTrayBalloon"}},
        {"closed by the server", true, NoticeEvent::BalloonClosed, {}},
        {"failed later", true, NoticeEvent::BalloonFailed, {}},
        {"refused at once", false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> journal;
        // The tray and the window get separate journals here, so the expected lists hold tray
        // calls alone and not the window's status, timer or abort entries.
        CFakeTrayIcon tray(&journal);
        tray.SetNoticesWork(c.noticesWork);
        std::vector<std::string> windowJournal;
        CJournalWindow window(windowJournal);
        CTrayListener listener(tray, m_boxes);
        CShutdownWarning warning(window, listener, m_settings, m_powerOff, kTitle);
        // With no notice yet, this call must not spoil the withdrawal that follows the real
        // notice.
        warning.WithdrawNotice(); // before any notice
        warning.StartShutdownWarning();
        if (c.event) {
            warning.OnTrayEvent(*c.event);
        }
        journal.clear();
        // Withdrawn twice, yet at most one CloseTrayBalloon is expected: the first call uses the
        // notice up. A clicked notice is still closed, while one reported closed or failed, or
        // refused at once, has nothing left to close.
        warning.WithdrawNotice();
        warning.WithdrawNotice();
        EXPECT_EQ(journal, c.expected) << c.name;
    }
}

TEST_F(ShutdownWarningTest, IconIsRemovedOnceAndLongTitlesAreCut)
{
    m_warning.RemoveTrayIcon();
    m_warning.RemoveTrayIcon();
    // The first entry comes from SetUp, as nothing was taken before. The second RemoveTrayIcon
    // adds none.
    EXPECT_THAT(Take(), ElementsAre(std::string("AddTrayIcon ") + kTitle, "RemoveTrayIcon"));

    std::vector<std::string> journal;
    CFakeTrayIcon tray(&journal);
    CTrayListener listener(tray, m_boxes);
    // The 200-character title is cut separately for each use: to 127 characters for the icon's tip
    // and to 63 for the balloon's title. The window still writes to m_journal, so the first two
    // entries of the local journal are the tray's.
    CShutdownWarning warning(m_window, listener, m_settings, m_powerOff, std::string(200, 'T'));
    warning.AddTrayIcon();
    warning.StartShutdownWarning();
    EXPECT_EQ(journal.at(0), "AddTrayIcon " + std::string(127, 'T'));
    // "ShowTrayBalloon " has 16 characters, and 63 letters plus the bar make 64 more, so the
    // compared part ends exactly at the bar and shows that no 64th letter follows.
    EXPECT_EQ(journal.at(1).substr(0, 16 + 64), "ShowTrayBalloon " + std::string(63, 'T') + "|");
}

} // namespace
} // namespace velquist
