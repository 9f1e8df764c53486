#pragma once

#include "views/IGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <functional>
#include <utility>

namespace velquist {

// True on the thread that runs the GUI (or when there is no application object yet).
inline bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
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

} // namespace velquist
