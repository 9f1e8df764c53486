/*
 * Puts up one desktop notification over D-Bus in two asynchronous steps. Show asks the server for
 * its capabilities, OnCapabilities builds and sends the Notify call from the members Show stored,
 * and OnNotified keeps the id the server returns. Each Show and Close raises m_request, and an
 * answer carrying an older number is dropped or, if it put up a notice of its own, that notice is
 * taken down again. Server signals count only for the id in m_id, where 0 means that no notice is
 * known to be up.
 */
#include "CDbusNotifier.h"

#include "UiText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace velquist {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kExtraActionKey = QStringLiteral("velquist-extra");
// A server that is started on demand needs a moment; one that hangs must not hold the countdown up.
constexpr int kCallTimeoutMs = 5000;
// Withdrawing the notice is waited for at the end, briefly, so that it does not outlive the program.
constexpr int kCloseTimeoutMs = 500;

} // namespace

CDbusNotifier::CDbusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                  SLOT(OnActivationToken(uint, QString)));
}

CDbusNotifier::~CDbusNotifier()
{
    Close();
    // m_lastClose is set only if a close was ever sent; waiting gives that message time to be
    // delivered, for at most kCloseTimeoutMs.
    if (m_lastClose) {
        m_lastClose->waitForFinished();
    }
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(OnActionInvoked(uint, QString)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(OnNotificationClosed(uint, uint)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                     SLOT(OnActivationToken(uint, QString)));
}

void CDbusNotifier::Show(const QString& appName, const QString& iconName, const QString& title, const QString& text,
                         int timeoutMs)
{
    const quint64 request = ++m_request;
    if (!m_bus.isConnected()) {
        // Reported from the event loop, so the caller never gets Failed() inside its own call of
        // Show; a Show or Close made before then cancels the report.
        QTimer::singleShot(0, this, [this, request] {
            if (request == m_request) {
                Q_EMIT Failed();
            }
        });
        return;
    }
    m_appName = appName;
    m_iconName = iconName;
    m_title = title;
    m_text = text;
    m_timeoutMs = timeoutMs;
    const QDBusMessage caps
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(caps, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* w) { OnCapabilities(w, request); });
}

void CDbusNotifier::OnCapabilities(QDBusPendingCallWatcher* watcher, quint64 request)
{
    watcher->deleteLater();
    if (request != m_request) {
        return;
    }
    const QDBusPendingReply<QStringList> caps = *watcher;
    if (caps.isError()) {
        Q_EMIT Failed();
        return;
    }
    // A server that reads markup would take an ampersand in the text as the start of an entity, so
    // it gets the text escaped; one without markup would show the escapes literally.
    const QString body = caps.value().contains(QStringLiteral("body-markup")) ? m_text.toHtmlEscaped() : m_text;
    QVariantMap hints;
    // The notification protocol wants the urgency as a byte, hence the uchar; 2 is critical.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(2)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velquist"));
    QStringList actions {QStringLiteral("default"), UiText(TextId::NoticeAbort)};
    if (!m_extraAction.isEmpty() && caps.value().contains(QStringLiteral("actions"))) {
        actions << kExtraActionKey << m_extraAction;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow the order of the Notify signature. m_id is the notice to replace, and 0
    // asks for a new one.
    notify << m_appName << m_id << m_iconName << m_title << body << actions << hints << m_timeoutMs;
    auto* next = new QDBusPendingCallWatcher(m_bus.asyncCall(notify, kCallTimeoutMs), this);
    connect(next, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* w) { OnNotified(w, request); });
}

void CDbusNotifier::OnNotified(QDBusPendingCallWatcher* watcher, quint64 request)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    // With 5 on screen, a stale answer of 5 belongs to the notice that the newer Show is replacing
    // and is left alone; after Close m_id is 0, so a late 7 is withdrawn.
    if (request != m_request) {
        // Closed (or replaced) while under way: what went up anyway comes down again.
        if (!reply.isError() && reply.value() != 0 && reply.value() != m_id) {
            SendClose(reply.value());
        }
        return;
    }
    if (reply.isError()) {
        Q_EMIT Failed();
        return;
    }
    m_id = reply.value();
    Q_EMIT Shown();
}

void CDbusNotifier::Close()
{
    // Raised even with no notice up, because a Show may still be waiting for its answer.
    ++m_request;
    if (m_id == 0) {
        return;
    }
    SendClose(m_id);
    // Cleared without waiting, so the server's NotificationClosed for this id is ignored and
    // Closed() is not emitted for our own withdrawal.
    m_id = 0;
}

void CDbusNotifier::SendClose(uint id)
{
    if (!m_bus.isConnected()) {
        return;
    }
    QDBusMessage close
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    close << id;
    m_lastClose = m_bus.asyncCall(close, kCloseTimeoutMs); // waited for only by the destructor
}

void CDbusNotifier::OnActionInvoked(uint id, const QString& actionKey)
{
    if (id == 0 || id != m_id) {
        return;
    }
    if (actionKey == QLatin1String("default")) {
        Q_EMIT Clicked();
    } else if (actionKey == kExtraActionKey) {
        Q_EMIT ExtraActionChosen();
    }
}

void CDbusNotifier::OnActivationToken(uint id, const QString& token)
{
    if (id != 0 && id == m_id && !token.isEmpty()) {
        Q_EMIT ActivationToken(token);
    }
}

void CDbusNotifier::OnNotificationClosed(uint id, uint)
{
    if (id != 0 && id == m_id) {
        // Cleared before the signal, so a listener that calls Show from it asks for a new notice,
        // not a replacement.
        m_id = 0;
        Q_EMIT Closed();
    }
}

} // namespace velquist
