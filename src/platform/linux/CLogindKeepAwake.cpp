/*
 * Asks logind and two desktop idle managers independently to hold off idle sleep, and keeps what
 * each grants: a descriptor from logind, a numeric cookie from a session manager. Hold sends the
 * requests, and the answers arrive later through the event loop. Each request carries a watch on
 * m_hold, which Hold and Release renew, so a late answer can be told from a current one. A service
 * that is absent or refuses is passed over silently and leaves the others in force.
 */
#include "CLogindKeepAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace velquist {

namespace {

constexpr int kCallTimeoutMs = 5000;

// The D-Bus address of one idle manager. The release method has a field of its own because D-Bus
// names are case-sensitive and the two managers spell it differently.
struct SessionManager {
    const char* service;
    const char* path;
    const char* interface;
    const char* uninhibit;
};

// Indexed by the Manager enum, so the order must stay kFreedesktop, then kGnome.
constexpr SessionManager kSessionManagers[] = {
    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit", "UnInhibit"},
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Uninhibit"},
};

// GNOME's flag for "the session is idle", which is what starts its automatic suspend.
constexpr uint kGnomeInhibitIdle = 8;

// Asking for an owner first keeps the later call from starting a service on demand. A failed query
// counts as no owner, since value() is then false.
bool HasOwner(const QDBusConnection& bus, const char* service)
{
    return bus.isConnected() && bus.interface() != nullptr
        && bus.interface()->isServiceRegistered(QLatin1String(service)).value();
}

} // namespace

CLogindKeepAwake::CLogindKeepAwake() = default;

CLogindKeepAwake::~CLogindKeepAwake()
{
    Release();
}

// A second Hold keeps the first reason and requests; asking again would bring more cookies than
// the one slot per manager can remember.
void CLogindKeepAwake::Hold(const std::string& why)
{
    if (m_bHeld) {
        return;
    }
    m_bHeld = true;
    m_hold.Renew();
    const QString reason = QString::fromStdString(why);
    AskLogind(reason, m_hold.Watch());
    AskSessionManager(kFreedesktop, reason, m_hold.Watch());
    AskSessionManager(kGnome, reason, m_hold.Watch());
}

void CLogindKeepAwake::Release()
{
    // Renewed before anything is given back, so that answers still under way find their hold
    // ended.
    m_hold.Renew();
    m_bHeld = false;
    m_logindFd.reset(); // closing the descriptor ends logind's inhibitor
    for (int manager = 0; manager < kManagers; ++manager) {
        if (m_cookies[manager]) {
            ReleaseCookie(static_cast<Manager>(manager), *m_cookies[manager]);
            m_cookies[manager].reset();
        }
    }
}

void CLogindKeepAwake::AskLogind(const QString& why, CLifetime::CWatch hold)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QCoreApplication::applicationName() << why << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, hold](QDBusPendingCallWatcher* w) {
        // Deleted later, because the watcher is still emitting the signal that runs this code.
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!reply.isError() && hold.Alive()) {
            m_logindFd = reply.value(); // an answer to an old hold is dropped here, which closes it
        }
    });
}

void CLogindKeepAwake::AskSessionManager(Manager manager, const QString& why, CLifetime::CWatch hold)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const SessionManager& m = kSessionManagers[manager];
    if (!HasOwner(bus, m.service)) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(m.service), QLatin1String(m.path),
                                                       QLatin1String(m.interface), QStringLiteral("Inhibit"));
    if (manager == kGnome) {
        // The signatures differ: GNOME takes the application, a window id (0 for none), the reason
        // and flags, the other manager just the application and the reason.
        call << QCoreApplication::applicationName() << 0U << why << kGnomeInhibitIdle;
    } else {
        call << QCoreApplication::applicationName() << why;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, manager, hold](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            return;
        }
        if (hold.Alive()) {
            m_cookies[manager] = reply.value();
        } else {
            // This cookie was never stored, so Release could not have given it back.
            ReleaseCookie(manager, reply.value());
        }
    });
}

void CLogindKeepAwake::ReleaseCookie(Manager manager, uint cookie)
{
    const SessionManager& m = kSessionManagers[manager];
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(m.service), QLatin1String(m.path),
                                                       QLatin1String(m.interface), QLatin1String(m.uninhibit));
    call << cookie;
    // NoBlock sends without waiting for a reply, so the destructor does not stall on the desktop
    // here.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

} // namespace velquist
