#include "CLogindPowerOff.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace velquist {

namespace {

struct PowerOffService {
    const char* label;
    const char* service;
    const char* path;
    const char* interface;
};

constexpr PowerOffService kServices[] = {
    {"systemd-logind", "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"},
    {"ConsoleKit", "org.freedesktop.ConsoleKit", "/org/freedesktop/ConsoleKit/Manager",
     "org.freedesktop.ConsoleKit.Manager"},
};
constexpr int kServiceCount = static_cast<int>(sizeof kServices / sizeof kServices[0]);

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

QString NoAnswerWithin(std::chrono::milliseconds deadline)
{
    return QStringLiteral("no answer within %1 seconds").arg((deadline.count() + 999) / 1000);
}

} // namespace

CLogindPowerOff::CLogindPowerOff(std::string systemctl, PowerOffDeadlines deadlines)
    : m_strSystemctl(std::move(systemctl)), m_deadlines(deadlines)
{
}

CLogindPowerOff::~CLogindPowerOff()
{
    if (m_pSystemctl != nullptr) {
        m_pSystemctl->disconnect(this);
        m_pSystemctl->kill();
        m_pSystemctl->waitForFinished(1000);
    }
}

void CLogindPowerOff::RequestPowerOff(Done done)
{
    m_waiting.push_back(std::move(done));
    if (m_waiting.size() > 1) {
        return; // the request in progress answers this caller too
    }
    m_refusals.clear();
    CallService(0);
}

void CLogindPowerOff::CallService(int index)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (index >= kServiceCount || !bus.isConnected()) {
        RunSystemctl();
        return;
    }
    const PowerOffService& s = kServices[index];
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(s.service), QLatin1String(s.path),
                                                       QLatin1String(s.interface), QStringLiteral("PowerOff"));
    call << false; // not interactive: never wait for a password prompt
    auto* watcher
        = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, index](QDBusPendingCallWatcher* w) { OnServiceReply(index, w); });
}

void CLogindPowerOff::OnServiceReply(int index, QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<> reply = *watcher;
    if (!reply.isError()) {
        Finish({true, {}});
        return;
    }
    const QDBusError error = reply.error();
    if (!IsAbsence(error.name())) {
        const QString label = QLatin1String(kServices[index].label);
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
            m_refusals << label + QStringLiteral(": ") + NoAnswerWithin(m_deadlines.dbusCall);
        } else {
            m_refusals << label + QStringLiteral(": ") + (error.message().isEmpty() ? error.name() : error.message());
        }
    }
    CallService(index + 1);
}

void CLogindPowerOff::RunSystemctl()
{
    const QString name = QString::fromStdString(m_strSystemctl);
    QString program = QStandardPaths::findExecutable(name);
    if (name.startsWith(QLatin1Char('/'))) {
        program = QFileInfo(name).isExecutable() ? name : QString();
    }
    if (program.isEmpty()) {
        if (m_refusals.isEmpty()) {
            Finish({false,
                    "No way to power off was found: neither systemd-logind nor ConsoleKit answers on the system bus, "
                    "and systemctl is not installed."});
        } else {
            Finish({false, m_refusals.join(QLatin1Char('\n')).toStdString()});
        }
        return;
    }
    m_pSystemctl = new QProcess(this);
    m_pSystemctl->setProcessChannelMode(QProcess::MergedChannels);
    m_pSystemctlDeadline = new QTimer(this);
    m_pSystemctlDeadline->setSingleShot(true);
    connect(m_pSystemctlDeadline, &QTimer::timeout, this, [this] { OnSystemctlEnded(true); });
    connect(m_pSystemctl, &QProcess::finished, this, [this] { OnSystemctlEnded(false); });
    connect(m_pSystemctl, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            OnSystemctlEnded(false);
        }
    });
    m_pSystemctlDeadline->start(m_deadlines.systemctl);
    m_pSystemctl->start(program, {QStringLiteral("--no-ask-password"), QStringLiteral("poweroff")});
}

void CLogindPowerOff::OnSystemctlEnded(bool timedOut)
{
    QProcess* process = std::exchange(m_pSystemctl, nullptr);
    QTimer* deadline = std::exchange(m_pSystemctlDeadline, nullptr);
    if (process == nullptr) {
        return; // already handled (a failed start also reports finished)
    }
    deadline->stop();
    deadline->deleteLater();
    process->disconnect(this);
    process->deleteLater();

    if (!timedOut && process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit
        && process->exitCode() == 0) {
        Finish({true, {}});
        return;
    }
    QString why;
    if (timedOut) {
        // It is ended here; its own words so far say nothing of why it hung.
        process->kill();
        process->waitForFinished(1000);
        why = NoAnswerWithin(m_deadlines.systemctl) + QStringLiteral(", stopped");
    } else {
        why = QString::fromLocal8Bit(process->readAll()).trimmed();
        if (why.isEmpty()) {
            if (process->error() == QProcess::FailedToStart) {
                why = process->errorString();
            } else if (process->exitStatus() == QProcess::CrashExit) {
                why = QStringLiteral("ended by a signal");
            } else {
                why = QStringLiteral("exit code %1").arg(process->exitCode());
            }
        }
    }
    m_refusals << QStringLiteral("systemctl: ") + why;
    Finish({false, m_refusals.join(QLatin1Char('\n')).toStdString()});
}

void CLogindPowerOff::Finish(const PowerOffResult& result)
{
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Done& done : waiting) {
        done(result);
    }
}

} // namespace velquist
