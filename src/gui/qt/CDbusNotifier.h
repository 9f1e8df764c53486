#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace velquist {

// One desktop notification at a time through org.freedesktop.Notifications. It carries a "default"
// action, which is what makes the common servers report a click on it (notification-daemon and GNOME on
// any click, dunst on its do_action), and it stays up for the time given: critical urgency keeps servers
// that ignore the time-out from hiding it early, and Close() withdraws it.
//
// Every call is asynchronous with a deadline, so that a server that hangs never holds up the caller.
class CDbusNotifier final : public QObject {
    Q_OBJECT

public:
    explicit CDbusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~CDbusNotifier() override;

    // Sends the notification, replacing the one on screen, if any, and returns at once: Shown() follows when
    // a server put it up, Failed() when none answered in time.
    void Show(const QString& appName, const QString& iconName, const QString& title, const QString& text,
              int timeoutMs);

    // Withdraws the notification if it is on screen, or as soon as a Show still under way puts it up.
    void Close();

    // One more action on the notifications that follow (an empty label: none), offered only where the server
    // reports the "actions" capability; choosing it emits ExtraActionChosen().
    void SetExtraAction(const QString& label) { m_extraAction = label; }

Q_SIGNALS:
    void Shown();
    void Failed();
    void Clicked();
    void Closed();
    void ExtraActionChosen();
    // The server's token for giving the focus to a window on a click on the notice; it comes just before Clicked.
    void ActivationToken(const QString& token);

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnActivationToken(uint id, const QString& token);
    void OnNotificationClosed(uint id, uint reason);

private:
    void OnCapabilities(QDBusPendingCallWatcher* watcher, quint64 request);
    void OnNotified(QDBusPendingCallWatcher* watcher, quint64 request);
    void SendClose(uint id);

    QDBusConnection m_bus;
    std::optional<QDBusPendingCall> m_lastClose;
    uint m_id = 0;
    quint64 m_request = 0; // counts Show and Close calls; an answer to an older one is stale
    QString m_appName;
    QString m_iconName;
    QString m_title;
    QString m_text;
    int m_timeoutMs = 0;
    QString m_extraAction;
};

} // namespace velquist
