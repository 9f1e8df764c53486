#include "CQtTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMenu>

#include <utility>

namespace velquist {

namespace {

// Qt shows its own clickable balloon only beside an XEmbed icon; beside a StatusNotifierItem it would
// hand the notice to the notification server, which has already failed to answer.
bool QtDrawsItsOwnBalloon()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return !bus.isConnected() || bus.interface() == nullptr
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

} // namespace

CQtTrayIcon::CQtTrayIcon(const QIcon& icon, QMenu* contextMenu, QObject* parent) : QObject(parent), m_icon(icon)
{
    if (contextMenu != nullptr) {
        m_icon.setContextMenu(contextMenu);
    }
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CQtTrayIcon::OnActivated);
    connect(&m_icon, &QSystemTrayIcon::messageClicked, this, [this] { Deliver(TrayEvent::BalloonClick); });
    connect(&m_notifier, &CDbusNotifier::Clicked, this, [this] { Deliver(TrayEvent::BalloonClick); });
    connect(&m_notifier, &CDbusNotifier::Closed, this, [this] { Deliver(TrayEvent::BalloonClosed); });
    connect(&m_notifier, &CDbusNotifier::ExtraActionChosen, this, [this] { Deliver(TrayEvent::BalloonPostpone); });
    // Qt's Wayland windows take the focus with the token from this variable when they are next activated.
    connect(&m_notifier, &CDbusNotifier::ActivationToken, this, [](const QString& token) {
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        }
    });
    connect(&m_notifier, &CDbusNotifier::Failed, this, [this] {
        if (!ShowQtBalloon()) {
            Deliver(TrayEvent::BalloonFailed);
        }
    });
}

CQtTrayIcon::~CQtTrayIcon() = default;

void CQtTrayIcon::SetListener(Listener listener)
{
    m_listener = std::move(listener);
}

bool CQtTrayIcon::IsTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CQtTrayIcon::AddTrayIcon(const std::string& tip)
{
    m_icon.setToolTip(QString::fromStdString(tip));
    m_icon.show();
}

bool CQtTrayIcon::ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs)
{
    m_balloonTitle = QString::fromStdString(title);
    m_balloonText = QString::fromStdString(text);
    m_balloonTimeoutMs = timeoutMs;
    if (!QDBusConnection::sessionBus().isConnected()) {
        return ShowQtBalloon();
    }
    // The server answers later; without one, Qt's own balloon stands in, or the failure is reported.
    m_notifier.Show(QCoreApplication::applicationName(), QStringLiteral("velquist"), m_balloonTitle, m_balloonText,
                    timeoutMs);
    return true;
}

bool CQtTrayIcon::ShowQtBalloon()
{
    if (m_icon.isVisible() && QSystemTrayIcon::isSystemTrayAvailable() && QtDrawsItsOwnBalloon()) {
        m_icon.showMessage(m_balloonTitle, m_balloonText, m_icon.icon(), m_balloonTimeoutMs);
        m_bQtBalloonShown = true;
        return true;
    }
    return false;
}

void CQtTrayIcon::CloseTrayBalloon()
{
    m_notifier.Close();
    if (m_bQtBalloonShown) {
        m_icon.showMessage(QString(), QString()); // an empty message takes Qt's balloon down
        m_bQtBalloonShown = false;
    }
}

void CQtTrayIcon::RemoveTrayIcon()
{
    CloseTrayBalloon();
    m_icon.hide();
}

void CQtTrayIcon::SetTip(const std::string& tip)
{
    m_icon.setToolTip(QString::fromStdString(tip));
}

void CQtTrayIcon::SetBalloonAction(const std::string& label)
{
    m_notifier.SetExtraAction(QString::fromStdString(label));
}

void CQtTrayIcon::Deliver(TrayEvent event)
{
    if (m_listener) {
        m_listener(event);
    }
}

void CQtTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    Deliver(reason == QSystemTrayIcon::Trigger ? TrayEvent::IconLeftClick : TrayEvent::OtherIconClick);
}

} // namespace velquist
