/*
 * Shows one desktop notification over the session bus and reports clicks on it. Show() asks the
 * server what it supports and sends the text; the id it gets back is kept in m_id and ties later
 * calls and signals to that notification. The constructor subscribes to the server's two signals,
 * and the slots drop those whose id is not m_id, since the server sends them for other programs'
 * notifications too. An m_id of 0 means that nothing is up.
 */
#include "CDbusNotifier.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace velquist {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A server that is started on demand needs a moment; one that hangs must not hold the countdown up.
constexpr int kCallTimeoutMs = 5000;

} // namespace

CDbusNotifier::CDbusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // The slots are found by these signature strings at run time, so a change to a slot's
    // parameters must be made here and in the destructor as well.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

CDbusNotifier::~CDbusNotifier()
{
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(OnActionInvoked(uint, QString)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(OnNotificationClosed(uint, uint)));
}

bool CDbusNotifier::Show(const QString& appName, const QString& iconName, const QString& title, const QString& text,
                         int timeoutMs)
{
    if (!m_bus.isConnected()) {
        return false;
    }
    QString body = text;
    const QDBusMessage caps
        = m_bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")),
                     QDBus::Block, kCallTimeoutMs);
    if (caps.type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    // A server with body-markup parses the body as markup, so "a < b" has to go out as "a &lt; b";
    // another server would show the escape itself.
    if (!caps.arguments().isEmpty()
        && caps.arguments().first().toStringList().contains(QStringLiteral("body-markup"))) {
        body = text.toHtmlEscaped();
    }

    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(2)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velquist"));
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // m_id goes in as the id to replace: 0 asks for a new notification. The actions are pairs of
    // key and label, so "default" is the key that OnActionInvoked compares.
    notify << appName << m_id << iconName << title << body
           << QStringList {QStringLiteral("default"), QStringLiteral("Abort")} << hints << timeoutMs;
    const QDBusReply<uint> reply = m_bus.call(notify, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        return false;
    }
    m_id = reply.value();
    return true;
}

void CDbusNotifier::Close()
{
    if (m_id == 0 || !m_bus.isConnected()) {
        return;
    }
    QDBusMessage close
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    close << m_id;
    // Cleared before the call, so that the NotificationClosed signal this call causes no longer
    // matches and Closed() is not emitted for our own withdrawal.
    m_id = 0;
    m_bus.call(close, QDBus::Block, kCallTimeoutMs);
}

void CDbusNotifier::OnActionInvoked(uint id, const QString& actionKey)
{
    if (id != 0 && id == m_id && (actionKey == QLatin1String("default"))) {
        Q_EMIT Clicked();
    }
}

void CDbusNotifier::OnNotificationClosed(uint id, uint)
{
    if (id != 0 && id == m_id) {
        m_id = 0;
        Q_EMIT Closed();
    }
}

} // namespace velquist
