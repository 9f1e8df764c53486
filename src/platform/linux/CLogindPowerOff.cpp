#include "CLogindPowerOff.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace velquist {

namespace {

constexpr int kCallTimeoutMs = 25000;

enum class Outcome { Requested, Absent, Refused };

// Errors that mean nobody is there to ask, as opposed to a service that said no.
bool IsAbsence(const QString& errorName)
{
    static const QStringList absent = {
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
    };
    return absent.contains(errorName);
}

Outcome CallPowerOff(QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                     QString& error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("PowerOff"));
    call << false; // not interactive: never wait for a password prompt
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Outcome::Requested;
    }
    if (IsAbsence(reply.errorName())) {
        return Outcome::Absent;
    }
    error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return Outcome::Refused;
}

} // namespace

CLogindPowerOff::CLogindPowerOff(std::string systemctl) : m_strSystemctl(std::move(systemctl)) { }

PowerOffResult CLogindPowerOff::RequestPowerOff()
{
    QStringList refusals;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        const struct {
            const char* label;
            QString service;
            QString path;
            QString interface;
        } services[] = {
            {"systemd-logind", QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
             QStringLiteral("org.freedesktop.login1.Manager")},
            {"ConsoleKit", QStringLiteral("org.freedesktop.ConsoleKit"),
             QStringLiteral("/org/freedesktop/ConsoleKit/Manager"),
             QStringLiteral("org.freedesktop.ConsoleKit.Manager")},
        };
        for (const auto& s : services) {
            QString error;
            switch (CallPowerOff(bus, s.service, s.path, s.interface, error)) {
            case Outcome::Requested:
                return {true, {}};
            case Outcome::Absent:
                break;
            case Outcome::Refused:
                refusals << QLatin1String(s.label) + QStringLiteral(": ") + error;
                break;
            }
        }
    }

    const QString name = QString::fromStdString(m_strSystemctl);
    QString program = QStandardPaths::findExecutable(name);
    if (name.startsWith(QLatin1Char('/'))) {
        program = QFileInfo(name).isExecutable() ? name : QString();
    }
    if (!program.isEmpty()) {
        QProcess systemctl;
        systemctl.setProcessChannelMode(QProcess::MergedChannels);
        systemctl.start(program, {QStringLiteral("--no-ask-password"), QStringLiteral("poweroff")});
        if (systemctl.waitForFinished(kCallTimeoutMs) && systemctl.exitStatus() == QProcess::NormalExit
            && systemctl.exitCode() == 0) {
            return {true, {}};
        }
        if (systemctl.state() != QProcess::NotRunning) {
            systemctl.kill();
            systemctl.waitForFinished(1000);
        }
        QString output = QString::fromLocal8Bit(systemctl.readAll()).trimmed();
        if (output.isEmpty()) {
            output = systemctl.error() == QProcess::UnknownError
                ? QStringLiteral("exit code %1").arg(systemctl.exitCode())
                : systemctl.errorString();
        }
        refusals << QStringLiteral("systemctl: ") + output;
    }

    if (refusals.isEmpty()) {
        return {false,
                "No way to power off was found: neither systemd-logind nor ConsoleKit answers on the system bus, "
                "and systemctl is not installed."};
    }
    return {false, refusals.join(QLatin1Char('\n')).toStdString()};
}

} // namespace velquist
