/*
 * Passes logind's sleep signal from the system bus to one listener. Watch stores the listener and
 * subscribes, the slot hands it the signal's flag, and Unwatch, which the destructor also runs,
 * undoes both.
 */
#include "CLogindSleepEvents.h"

#include <utility>

namespace velquist {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

} // namespace

CLogindSleepEvents::CLogindSleepEvents() = default;

CLogindSleepEvents::~CLogindSleepEvents()
{
    Unwatch();
}

void CLogindSleepEvents::Watch(Listener listener)
{
    m_listener = std::move(listener);
    // A further Watch swaps the listener only; the subscription already made serves the new one.
    if (m_bConnected) {
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    // Stays false when the bus is out of reach, so a later Watch tries again.
    m_bConnected
        = bus.isConnected() && bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(OnPrepareForSleep(bool)));
}

void CLogindSleepEvents::Unwatch()
{
    m_listener = {};
    if (m_bConnected) {
        QDBusConnection::systemBus().disconnect(kService, kPath, kInterface, kSignal, this,
                                                SLOT(OnPrepareForSleep(bool)));
        m_bConnected = false;
    }
}

void CLogindSleepEvents::OnPrepareForSleep(bool sleeping)
{
    if (m_listener) {
        m_listener(sleeping);
    }
}

} // namespace velquist
