#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velquist {

// A one-way cancel signal shared by the GUI thread and a worker: Cancel wakes every Wait at once, and the
// flag is what an HTTP read polls. It is never reset.
class CCancellation {
public:
    void Cancel()
    {
        std::lock_guard lock(m_mutex);
        m_flag.store(1);
        m_changed.notify_all();
    }
    bool IsCancelled() const { return m_flag.load() != 0; }
    const std::atomic<int>& Flag() const { return m_flag; }

    // Waits until ready() holds (tested under the lock) or the cancel; true when ready() held.
    template<class Pred> bool Wait(Pred ready)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return ready() || IsCancelled(); });
        return ready();
    }

    // The same, giving up at deadline: false when ready() does not hold then.
    template<class Pred> bool WaitUntil(std::chrono::steady_clock::time_point deadline, Pred ready)
    {
        std::unique_lock lock(m_mutex);
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            m_changed.wait(lock, [&] { return ready() || IsCancelled(); });
        } else {
            m_changed.wait_until(lock, deadline, [&] { return ready() || IsCancelled(); });
        }
        return ready();
    }

    // Runs change under the lock that Wait tests under, then wakes the waiters.
    template<class F> void Notify(F change)
    {
        std::lock_guard lock(m_mutex);
        change();
        m_changed.notify_all();
    }

private:
    std::atomic<int> m_flag {0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace velquist
