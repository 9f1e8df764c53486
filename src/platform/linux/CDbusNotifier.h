#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace velquist {

// One desktop notification at a time through org.freedesktop.Notifications. It carries a "default"
// action, which is what makes the common servers report a click on it (notification-daemon and GNOME on
// any click, dunst on its do_action), and it stays up for the time given: critical urgency keeps servers
// that ignore the time-out from hiding it early, and Close() withdraws it.
class CDbusNotifier final : public QObject {
    Q_OBJECT

public:
    explicit CDbusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~CDbusNotifier() override;

    // Replaces the notification on screen, if any. False when no notification server answered.
    bool Show(const QString& appName, const QString& iconName, const QString& title, const QString& text,
              int timeoutMs);

    // Withdraws the notification if it is still on screen.
    void Close();

Q_SIGNALS:
    void Clicked();
    void Closed();

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& actionKey);
    void OnNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    uint m_id = 0;
};

} // namespace velquist
