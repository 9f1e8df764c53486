#pragma once

#include "CCancellation.h"

#include <functional>
#include <memory>
#include <thread>

namespace velquist {

// A thread that runs one job. Whoever holds its Handle owns it: dropping the handle of a thread not yet
// joined cancels the job and waits for it, which is prompt because every wait of a job ends on the cancel.
// Join waits for a job that has ended by itself, without a cancel. Neither is called on the worker itself.
class CWorkerThread {
public:
    struct CancelAndJoin {
        void operator()(CWorkerThread* worker) const
        {
            if (worker->m_thread.joinable()) {
                worker->m_cancel->Cancel();
                worker->m_thread.join();
            }
            delete worker;
        }
    };
    using Handle = std::unique_ptr<CWorkerThread, CancelAndJoin>;

    static Handle Start(std::shared_ptr<CCancellation> cancel, std::function<void()> job)
    {
        Handle worker(new CWorkerThread(std::move(cancel)));
        worker->m_thread = std::thread(std::move(job));
        return worker;
    }

    // Waits for the job to end and lets go of the thread.
    static void Join(Handle& handle)
    {
        if (handle && handle->m_thread.joinable()) {
            handle->m_thread.join();
        }
        handle.reset();
    }

    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

private:
    explicit CWorkerThread(std::shared_ptr<CCancellation> cancel) : m_cancel(std::move(cancel)) { }
    ~CWorkerThread() = default;

    std::shared_ptr<CCancellation> m_cancel;
    std::thread m_thread;
};

} // namespace velquist
