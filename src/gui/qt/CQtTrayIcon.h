#pragma once

#include "CDbusNotifier.h"
#include "views/ITrayIcon.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

namespace velquist {

// The tray icon over QSystemTrayIcon (a StatusNotifierItem or an XEmbed icon, whichever the desktop has).
// Its notice goes to the desktop's notification server with a default action, so that a click on it is
// reported; without a server it is Qt's own balloon beside an XEmbed icon.
class CQtTrayIcon final : public QObject, public ITrayIcon {
    Q_OBJECT

public:
    explicit CQtTrayIcon(const QIcon& icon, QMenu* contextMenu = nullptr, QObject* parent = nullptr);
    ~CQtTrayIcon() override;

    void SetListener(Listener listener) override;
    bool IsTrayAvailable() const override;
    void AddTrayIcon(const std::string& tip) override;
    bool ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs) override;
    void CloseTrayBalloon() override;
    void RemoveTrayIcon() override;
    void SetTip(const std::string& tip) override;
    void SetBalloonAction(const std::string& label) override;

private:
    // Qt's own balloon beside an XEmbed icon; false where it cannot draw one.
    bool ShowQtBalloon();
    void Deliver(TrayEvent event);
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
    CDbusNotifier m_notifier;
    Listener m_listener;
    QString m_balloonTitle;
    QString m_balloonText;
    int m_balloonTimeoutMs = 0;
    bool m_bQtBalloonShown = false;
};

} // namespace velquist
