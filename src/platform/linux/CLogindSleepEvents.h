#pragma once

#include "ports/ISleepEvents.h"

#include <QDBusConnection>
#include <QObject>

namespace velquist {

// systemd-logind's PrepareForSleep signal on the system bus: true before a sleep or hibernation, false after it.
// Listened to only between Watch and Unwatch.
class CLogindSleepEvents final : public QObject, public ISleepEvents {
    Q_OBJECT

public:
    CLogindSleepEvents();
    ~CLogindSleepEvents() override;

    void Watch(Listener listener) override;
    void Unwatch() override;

private Q_SLOTS:
    void OnPrepareForSleep(bool sleeping);

private:
    Listener m_listener;
    bool m_bConnected = false;
};

} // namespace velquist
