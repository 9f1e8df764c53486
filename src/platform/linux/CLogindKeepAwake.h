#pragma once

#include "base/Lifetime.h"
#include "ports/IKeepAwake.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;

namespace velquist {

// Keeps the machine from idle sleep: a logind "idle" inhibitor (an open file descriptor, released by closing it),
// and the desktop's own idle manager where one runs on the session bus (org.freedesktop.PowerManagement's
// inhibitor, which KDE Plasma and Xfce keep; GNOME's session manager with its idle flag). A sleep the user asks
// for is not blocked. Every call is asynchronous; an answer that comes after Release is released at once.
class CLogindKeepAwake final : public QObject, public IKeepAwake {
    Q_OBJECT

public:
    CLogindKeepAwake();
    ~CLogindKeepAwake() override;

    void Hold(const std::string& why) override;
    void Release() override;

private:
    enum Manager { kFreedesktop, kGnome, kManagers };
    void AskLogind(const QString& why, CLifetime::CWatch hold);
    void AskSessionManager(Manager manager, const QString& why, CLifetime::CWatch hold);
    void ReleaseCookie(Manager manager, uint cookie);

    bool m_bHeld = false;
    CLifetime m_hold; // renewed at each hold and release; an answer to an older one is released at once
    std::optional<QDBusUnixFileDescriptor> m_logindFd;
    std::optional<uint> m_cookies[kManagers];
};

} // namespace velquist
