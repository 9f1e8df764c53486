#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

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
    R result = std::move(fallback);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Queues call to run on the GUI thread, while context lives; returns at once.
template<class F> void PostToGuiThread(QObject* context, F&& call)
{
    QMetaObject::invokeMethod(context, std::forward<F>(call), Qt::QueuedConnection);
}

} // namespace velquist
