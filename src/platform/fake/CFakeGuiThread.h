#pragma once

#include "views/IGuiThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velquist {

// The test's own thread as the GUI thread: posted tasks wait until the test pumps them.
class CFakeGuiThread final : public IGuiThread {
public:
    void Post(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        m_posted.notify_all();
    }
    bool IsGuiThread() const override { return std::this_thread::get_id() == m_owner; }

    // Runs posted tasks until done() holds; false when it did not within timeout.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                if (!m_posted.wait_until(lock, end, [this] { return !m_tasks.empty(); })) {
                    return done();
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
        return true;
    }
    // Runs what is queued now.
    void Pump()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    // True while a task waits to be run.
    bool HasQueued()
    {
        std::lock_guard lock(m_mutex);
        return !m_tasks.empty();
    }
    // Destroys the queued tasks without running them, as a front end that goes away does.
    void Drop()
    {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_tasks);
        }
    }

private:
    std::thread::id m_owner = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace velquist
