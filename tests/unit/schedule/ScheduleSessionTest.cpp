#include "platform/fake/CFakeScheduleListener.h"
#include "platform/fake/CFakeServices.h"
#include "schedule/CAtMomentTrigger.h"
#include "schedule/CScheduleSession.h"
#include "schedule/Schedule.h"
#include "settings/CSettings.h"
#include "unit/schedule/LocalMoment.h"

#include <gtest/gtest.h>

#include <memory>

namespace velquist {
namespace {

using test::Utc;

// The session alone, in Berlin's zone, on the night summer time ends: at 01:00 UTC the clocks go from 03:00 back
// to 02:00, so 02:00 to 03:00 local occurs twice.
class ScheduleSessionTest : public ::testing::Test {
protected:
    ScheduleSessionTest()
    {
        m_fakes.localTime.UseZone(test::Berlin());
        m_fakes.clock.Set(kNow);
        m_session.Open();
    }

    InstanceReply Command(InstanceCommand::Kind kind, int seconds = 0)
    {
        InstanceCommand command;
        command.kind = kind;
        command.seconds = seconds;
        command.relative = kind == InstanceCommand::Kind::Start;
        return m_session.OnCommand(command);
    }

    // Lets time pass tick by tick of the schedule timer, as the window's timer would.
    void Wait(std::time_t seconds)
    {
        for (std::time_t done = 0; done < seconds; done += 10) {
            m_fakes.clock.Advance(10);
            if (m_listener.HasTimer(CScheduleSession::kScheduleTimer)) {
                m_session.OnTimer(CScheduleSession::kScheduleTimer);
            }
        }
    }

    // 02:30 summer time, half an hour before the change.
    static constexpr std::time_t kNow = 1792888200; // 2026-10-25 00:30 UTC
    CFakeServices m_fakes;
    CSettings m_settings {m_fakes.store};
    CFakeScheduleListener m_listener;
    CScheduleSession m_session {m_fakes.services, m_settings, m_listener, "Velquist"};
};

TEST_F(ScheduleSessionTest, ARelativeMomentIsKeptAsTheInstantAcrossTheRepeatedHour)
{
    ASSERT_EQ(kNow, Utc(2026, 10, 25, 0, 30));
    const InstanceReply started = Command(InstanceCommand::Kind::Start, 3600);
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.text, "Power off at 2026-10-25 02:30:00, in 1h0m0s.");
    EXPECT_EQ(m_session.Moment(), kNow + 3600);
    // The window shows the moment's wall clock (02:30 a second time), without reading it back.
    ASSERT_TRUE(m_listener.m_shownMoment);
    EXPECT_EQ(LocalClock(*m_listener.m_shownMoment, m_fakes.localTime), (ClockTime {2, 30, 0}));

    Wait(3590);
    EXPECT_FALSE(m_session.IsCountingDown()) << "the warning began before the moment";
    EXPECT_EQ(m_fakes.powerOff.Requests(), 0);
    Wait(10);
    EXPECT_TRUE(m_session.IsCountingDown());
}

TEST_F(ScheduleSessionTest, StatusReportsTheMomentThatWillFire)
{
    Command(InstanceCommand::Kind::Start, 3600);
    Wait(600);
    const InstanceReply status = Command(InstanceCommand::Kind::Status);
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.scheduled);
    EXPECT_EQ(status.moment, kNow + 3600);
    EXPECT_EQ(status.text, "Power off at 2026-10-25 02:30:00, in 50m0s.");

    // A postponement moves the moment that Status reports, still as an instant.
    Command(InstanceCommand::Kind::Postpone, 900);
    EXPECT_EQ(Command(InstanceCommand::Kind::Status).moment, kNow + 3600 + 900);
}

TEST_F(ScheduleSessionTest, AWindowStartKeepsTheTriggersInstantAndARefusalChangesNothing)
{
    EXPECT_EQ(m_session.Start(std::make_unique<CAtMomentTrigger>(kNow - 1), PowerAction::Restart),
              StartCheck::TimeRefused);
    EXPECT_FALSE(m_session.IsTimerRunning());
    EXPECT_FALSE(m_listener.m_bRunning);

    EXPECT_EQ(m_session.Start(std::make_unique<CAtMomentTrigger>(kNow + 3600), PowerAction::Restart),
              StartCheck::Accepted);
    EXPECT_TRUE(m_listener.m_bRunning);
    EXPECT_EQ(m_session.Moment(), kNow + 3600);
    EXPECT_EQ(m_session.Action(), PowerAction::Restart);
    EXPECT_EQ(m_listener.m_status, "Restart scheduled for specified time.");
    EXPECT_EQ(m_listener.m_tip, "Velquist\nRestart at 02:30 (1 h 00 min left)");
}

} // namespace
} // namespace velquist
