#include "CNetworkManagerState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

namespace velquist {

namespace {

// NetworkManager's NMConnectivityState: the host has no network connection at all.
constexpr unsigned kConnectivityNone = 1;
// A local service answers at once; one that does not is not waited for long.
constexpr int kReplyTimeoutMs = 500;

} // namespace

bool CNetworkManagerState::IsConnected()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return true;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Connectivity");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return true;
    }
    bool ok = false;
    const unsigned connectivity = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt(&ok);
    return !ok || connectivity != kConnectivityNone;
}

} // namespace velquist
