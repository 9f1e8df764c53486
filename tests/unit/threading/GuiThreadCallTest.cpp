#include "threading/GuiThreadCall.h"

#include "platform/fake/CFakeGuiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace velquist {
namespace {

class GuiThreadCallTest : public ::testing::Test {
protected:
    // Starts a worker that calls onto the GUI thread and keeps its answer.
    void CallFromWorker(std::function<int()> call, GuiDeadline deadline = kNoGuiDeadline)
    {
        m_worker = std::thread([this, call = std::move(call), deadline] {
            m_answer = CallOnGuiThread(m_gui, m_cancel, deadline, call, -1);
            m_returned = true;
        });
    }
    ~GuiThreadCallTest() override
    {
        if (m_worker.joinable()) {
            m_cancel->Cancel();
            m_worker.join();
        }
    }

    CFakeGuiThread m_gui;
    std::shared_ptr<CCancellation> m_cancel = std::make_shared<CCancellation>();
    std::thread m_worker;
    std::atomic<int> m_answer {0};
    std::atomic<bool> m_returned {false};
};

// A worker's call runs on the GUI thread, and the worker gets its value; on the GUI thread it runs at once.
TEST_F(GuiThreadCallTest, AWorkersCallRunsOnTheGuiThreadAndReturnsItsValue)
{
    std::atomic<bool> ran {false};
    std::atomic<bool> onGuiThread {false};
    CallFromWorker([&] {
        onGuiThread = m_gui.IsGuiThread();
        ran = true;
        return 7;
    });
    ASSERT_TRUE(m_gui.PumpUntil([&] { return ran.load(); }));
    m_worker.join();
    EXPECT_TRUE(m_returned);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(m_answer, 7);

    EXPECT_EQ(CallOnGuiThread(
                  m_gui, m_cancel, kNoGuiDeadline, [] { return 3; }, -1),
              3);
}

// A cancel releases a worker that waits for the GUI thread with the fallback, and its call never runs then.
TEST_F(GuiThreadCallTest, ACancelReleasesAWaitingWorker)
{
    std::atomic<bool> ran {false};
    CallFromWorker([&] {
        ran = true;
        return 7;
    });
    while (!m_gui.HasQueued()) {
        std::this_thread::yield();
    }
    m_cancel->Cancel();
    m_worker.join();
    EXPECT_EQ(m_answer, -1);
    m_gui.Pump();
    EXPECT_FALSE(ran);

    // After the cancel nothing is asked at all.
    const auto call = [&] {
        ran = true;
        return 7;
    };
    EXPECT_EQ(CallOnGuiThread(m_gui, m_cancel, kNoGuiDeadline, call, -1), -1);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(m_gui.HasQueued());
}

// A queue that goes away with the call unrun releases the worker as well.
TEST_F(GuiThreadCallTest, ACallDroppedWithTheQueueGivesTheFallback)
{
    CallFromWorker([] { return 7; });
    while (!m_gui.HasQueued()) {
        std::this_thread::yield();
    }
    m_gui.Drop();
    m_worker.join();
    EXPECT_EQ(m_answer, -1);
}

// A call the GUI thread has not begun by the deadline is withdrawn and never runs; one begun in time is waited
// for, however long it takes.
TEST_F(GuiThreadCallTest, ACallNotBegunByTheDeadlineIsWithdrawnOneBegunIsWaitedFor)
{
    using namespace std::chrono_literals;
    std::atomic<bool> ran {false};
    CallFromWorker(
        [&] {
            ran = true;
            return 7;
        },
        std::chrono::steady_clock::now() + 50ms);
    m_worker.join();
    EXPECT_EQ(m_answer, -1);
    m_gui.Pump();
    EXPECT_FALSE(ran);

    CallFromWorker(
        [&] {
            std::this_thread::sleep_for(200ms); // ends well after the deadline
            ran = true;
            return 7;
        },
        std::chrono::steady_clock::now() + 100ms);
    while (!m_gui.HasQueued()) {
        std::this_thread::yield();
    }
    m_gui.Pump();
    m_worker.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_answer, 7);
}

} // namespace
} // namespace velquist
