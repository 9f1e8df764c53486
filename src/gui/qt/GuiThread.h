#pragma once

#include "ports/IGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace velquist {

// True on the thread that runs the GUI (or when there is no application object yet).
inline bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Runs call on the GUI thread and hands back its result while the calling thread waits: the way a worker
// shows a modal dialog. On the GUI thread it runs at once. When the application goes away before the call
// ran, the caller gets fallback. The GUI thread must never wait for the caller, or both wait for ever.
template<class F, class R = std::invoke_result_t<F&>> R CallOnGuiThread(F&& call, R fallback)
{
    if (OnGuiThread()) {
        return call();
    }
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<R> result;
    };
    // Releases the caller once the queued call is gone: after it ran, or dropped unrun with the application.
    struct Release {
        std::shared_ptr<State> state;
        explicit Release(std::shared_ptr<State> s) : state(std::move(s)) { }
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;
        ~Release()
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
            state->finished.notify_all();
        }
    };
    auto state = std::make_shared<State>();
    auto release = std::make_shared<Release>(state);
    const bool queued = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, release, &call] {
            R result = call();
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
        },
        Qt::QueuedConnection);
    release.reset();
    std::unique_lock lock(state->mutex);
    if (queued) {
        state->finished.wait(lock, [&state] { return state->done; });
    }
    return state->result ? std::move(*state->result) : std::move(fallback);
}

// The Qt event loop as the core's GUI thread.
class CQtGuiThread final : public IGuiThread {
public:
    void Post(std::function<void()> task) override
    {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        }
    }
    bool IsGuiThread() const override { return OnGuiThread(); }
};

// Queues call to run on the GUI thread, while context lives; returns at once.
template<class F> void PostToGuiThread(QObject* context, F&& call)
{
    QMetaObject::invokeMethod(context, std::forward<F>(call), Qt::QueuedConnection);
}

} // namespace velquist
