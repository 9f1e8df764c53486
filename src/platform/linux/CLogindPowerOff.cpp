/*
 * Carries a power request to the system along a chain of ways and gives the waiting callers one
 * result. Power-off, restart, sleep and hibernation go to logind, then ConsoleKit, then systemctl,
 * moving on at each failure; Lock and LogOff go to this program's logind session alone. Refusals
 * gather in m_refusals and make up the message if systemctl fails too. A request is in progress
 * while m_waiting is not empty, and Finish empties it, so each path has to end there once. The
 * steps are linked by D-Bus and process callbacks on the event loop.
 */
#include "CLogindPowerOff.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace velquist {

namespace {

// One login manager to ask, with the label that begins its line in the error text. Both entries
// are called with the same method names and one boolean, so CallService treats them alike.
struct PowerOffService {
    const char* label;
    const char* service;
    const char* path;
    const char* interface;
};

// The order is the order of trying: CallService starts at index 0, and the index past the end
// leads to systemctl.
constexpr PowerOffService kServices[] = {
    {"systemd-logind", "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"},
    {"ConsoleKit", "org.freedesktop.ConsoleKit", "/org/freedesktop/ConsoleKit/Manager",
     "org.freedesktop.ConsoleKit.Manager"},
};
constexpr int kServiceCount = static_cast<int>(sizeof kServices / sizeof kServices[0]);

// Errors that mean nobody is there to ask, as opposed to a service that said no.
bool IsAbsence(const QString& errorName)
{
    // Errors listed here add no line to m_refusals, so a machine without ConsoleKit shows logind's
    // refusal and not a second line about a missing service.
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

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// The Manager's method and systemctl's verb of the actions that take the three paths.
const char* MethodOf(PowerAction action)
{
    // Lock and LogOff do not reach this switch or the one in VerbOf, as Begin sends them to the
    // session. A new PowerAction that takes the three paths needs a case in both, since the
    // default powers the machine off.
    switch (action) {
    case PowerAction::Restart:
        return "Reboot";
    case PowerAction::Sleep:
        return "Suspend";
    case PowerAction::Hibernate:
        return "Hibernate";
    default:
        return "PowerOff";
    }
}

const char* VerbOf(PowerAction action)
{
    switch (action) {
    case PowerAction::Restart:
        return "reboot";
    case PowerAction::Sleep:
        return "suspend";
    case PowerAction::Hibernate:
        return "hibernate";
    default:
        return "poweroff";
    }
}

// What an inhibitor of the action names in its "what" list; none for the session's own actions.
const char* InhibitedBy(PowerAction action)
{
    // These are logind's own words, which CheckInhibitors looks for; suspend and hibernation share
    // one. A nullptr makes RequestAction skip the check.
    switch (action) {
    case PowerAction::PowerOff:
    case PowerAction::Restart:
        return "shutdown";
    case PowerAction::Sleep:
    case PowerAction::Hibernate:
        return "sleep";
    default:
        return nullptr;
    }
}

QString ErrorText(const QDBusError& error)
{
    return error.message().isEmpty() ? error.name() : error.message();
}

QString NoAnswerWithin(std::chrono::milliseconds deadline)
{
    // Adding 999 rounds up to whole seconds: 1500 ms reads as 2, and 200 ms as 1 instead of 0.
    return QStringLiteral("no answer within %1 seconds").arg((deadline.count() + 999) / 1000);
}

} // namespace

CLogindPowerOff::CLogindPowerOff(std::string systemctl, PowerOffDeadlines deadlines)
    : m_strSystemctl(std::move(systemctl)), m_deadlines(deadlines)
{
}

// Disconnects before the kill, so that the end of the process does not call back into an object
// being destroyed. The wait, one second at most, lets the child be reaped before QProcess is
// deleted. Pending D-Bus watchers are children of this object and have it as their connection
// context, so their replies call nothing afterwards.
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
    // Queued before Begin, which can reach Finish at once: with no system bus and no systemctl,
    // the callback runs before this method returns.
    m_waiting.push_back(std::move(done));
    if (m_waiting.size() > 1) {
        return; // the request in progress answers this caller too
    }
    Begin(PowerAction::PowerOff);
}

void CLogindPowerOff::RequestAction(PowerAction action, bool closePrograms, Done done)
{
    if (!m_waiting.empty()) {
        if (action == m_action) {
            m_waiting.push_back(std::move(done));
        } else {
            done({false, "Another request to the system is still under way."});
        }
        return;
    }
    m_waiting.push_back(std::move(done));
    // With closePrograms set, or for an action no inhibitor names, such as Lock, the request
    // starts straight away. Otherwise the inhibitors are listed first, and a single blocker ends
    // it.
    if (closePrograms || InhibitedBy(action) == nullptr) {
        Begin(action);
    } else {
        CheckInhibitors(action);
    }
}

void CLogindPowerOff::Begin(PowerAction action)
{
    m_action = action;
    // Lines left from an earlier request would otherwise show up in this one's message.
    m_refusals.clear();
    // These two act on one login session, so its object path is looked up first, by process id and
    // then by XDG_SESSION_ID. Neither ConsoleKit nor systemctl is tried for them.
    if (action == PowerAction::Lock || action == PowerAction::LogOff) {
        QDBusConnection bus = QDBusConnection::systemBus();
        QDBusMessage call
            = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, QStringLiteral("GetSessionByPID"));
        call << static_cast<uint>(QCoreApplication::applicationPid());
        auto* watcher
            = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *w;
            if (reply.isError()) {
                FindSessionFromEnvironment(); // not in a session of its own, e.g. started by the user's manager
            } else {
                CallSession(reply.value().path());
            }
        });
        return;
    }
    CallService(0);
}

// Reached after any error of the lookup by process id, a timeout included. That first error is not
// kept; the message comes from this second lookup.
void CLogindPowerOff::FindSessionFromEnvironment()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty()) {
        Finish({false, "systemd-logind finds no session of this program, and XDG_SESSION_ID names none."});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, QStringLiteral("GetSession"));
    call << id;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::systemBus().asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Finish({false,
                    (QStringLiteral("systemd-logind: session %1: ").arg(id) + ErrorText(reply.error())).toStdString()});
        } else {
            CallSession(reply.value().path());
        }
    });
}

void CLogindPowerOff::CallSession(const QString& path)
{
    // Terminate ends the session's processes, normally this program among them, so the reply to a
    // log-off may not be seen.
    const QString method = m_action == PowerAction::Lock ? QStringLiteral("Lock") : QStringLiteral("Terminate");
    QDBusMessage call
        = QDBusMessage::createMethodCall(kLogind, path, QStringLiteral("org.freedesktop.login1.Session"), method);
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::systemBus().asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<> reply = *w;
        if (!reply.isError()) {
            Finish({true, {}});
        } else if (reply.error().type() == QDBusError::NoReply || reply.error().type() == QDBusError::Timeout) {
            Finish({false, (QStringLiteral("systemd-logind: ") + NoAnswerWithin(m_deadlines.dbusCall)).toStdString()});
        } else {
            Finish({false, (QStringLiteral("systemd-logind: ") + ErrorText(reply.error())).toStdString()});
        }
    });
}

// Runs before Begin, so a blocker ends the request with nothing asked of the system; the result
// then carries the inhibitor's reason and the name of its holder. RequestAction calls this just
// for actions with an inhibitor word, so InhibitedBy gives no nullptr here.
void CLogindPowerOff::CheckInhibitors(PowerAction action)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, QStringLiteral("ListInhibitors"));
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::systemBus().asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, action](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // a(ssssuu): what, who, why, mode, uid, pid. Without an answer the request goes ahead.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString what, who, why, mode;
                uint uid = 0;
                uint pid = 0;
                list.beginStructure();
                list >> what >> who >> why >> mode >> uid >> pid;
                list.endStructure();
                // The "what" field is a list joined by colons: "shutdown:sleep" splits into two
                // words, and a restart matches the first. Inhibitors of mode "delay" are passed
                // over, as they put an action off for a short time and do not forbid it.
                if (mode == QLatin1String("block")
                    && what.split(QLatin1Char(':')).contains(QLatin1String(InhibitedBy(action)))) {
                    Finish({false, why.toStdString(), who.toStdString()});
                    return;
                }
            }
            list.endArray();
        }
        Begin(action);
    });
}

// Reports through done for each action in kAllActions except PowerOff, which gets no call. Lock
// and LogOff are reported before this returns, the others as their replies arrive, in no fixed
// order. It leaves m_waiting and m_action alone, so it can run beside a request.
void CLogindPowerOff::QueryAvailability(AvailabilityDone done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    for (const PowerAction action : kAllActions) {
        const char* method = action == PowerAction::Restart ? "CanReboot"
            : action == PowerAction::Sleep                  ? "CanSuspend"
            : action == PowerAction::Hibernate              ? "CanHibernate"
                                                            : nullptr;
        if (method == nullptr) {
            if (action != PowerAction::PowerOff) {
                done(action, {}); // the session's own actions are checked when asked for
            }
            continue;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, QLatin1String(method));
        auto* watcher
            = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [done, action, method](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<QString> reply = *w;
            // "yes", or "challenge" (allowed after asking for a password); without logind the other paths may serve.
            if (reply.isError() || reply.value() == QLatin1String("yes")
                || reply.value() == QLatin1String("challenge")) {
                done(action, {});
            } else if (reply.value() == QLatin1String("na")) {
                done(action,
                     {false, std::string("This computer does not support it (systemd-logind ") + method + ": na)."});
            } else {
                done(action,
                     {false,
                      std::string("The system does not allow it (systemd-logind ") + method + ": "
                          + reply.value().toStdString() + ")."});
            }
        });
    }
}

// Tries one entry of kServices and returns; OnServiceReply calls it again with the next index, so
// the chain advances without blocking. Past the last entry, or with no system bus, systemctl takes
// over.
void CLogindPowerOff::CallService(int index)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (index >= kServiceCount || !bus.isConnected()) {
        RunSystemctl();
        return;
    }
    const PowerOffService& s = kServices[index];
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(s.service), QLatin1String(s.path),
                                                       QLatin1String(s.interface), QLatin1String(MethodOf(m_action)));
    call << false; // not interactive: never wait for a password prompt
    auto* watcher
        = new QDBusPendingCallWatcher(bus.asyncCall(call, static_cast<int>(m_deadlines.dbusCall.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, index](QDBusPendingCallWatcher* w) { OnServiceReply(index, w); });
}

// Success ends the chain, and a failure of either kind moves it on. If logind denies the call at
// index 0, its line is recorded; an absent ConsoleKit at index 1 adds none; CallService(2) then
// meets kServiceCount and runs systemctl.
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
        // A passed deadline can come back as NoReply or as Timeout, so both get the same wording
        // with the seconds waited.
        if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
            m_refusals << label + QStringLiteral(": ") + NoAnswerWithin(m_deadlines.dbusCall);
        } else {
            m_refusals << label + QStringLiteral(": ") + (error.message().isEmpty() ? error.name() : error.message());
        }
    }
    CallService(index + 1);
}

// The last way, as a child process. Where systemctl is missing, refusals gathered so far make up
// the message, because they say more than that no way was found.
void CLogindPowerOff::RunSystemctl()
{
    const QString name = QString::fromStdString(m_strSystemctl);
    QString program = QStandardPaths::findExecutable(name);
    if (name.startsWith(QLatin1Char('/'))) {
        // An absolute path is taken as it stands and not searched for in PATH; one that cannot be
        // executed counts as not installed.
        program = QFileInfo(name).isExecutable() ? name : QString();
    }
    if (program.isEmpty()) {
        if (m_refusals.isEmpty()) {
            Finish({false,
                    std::string("No way to ") + (m_action == PowerAction::PowerOff ? "power off" : VerbOf(m_action))
                        + " was found: neither systemd-logind nor ConsoleKit answers on the system bus, "
                          "and systemctl is not installed."});
        } else {
            Finish({false, m_refusals.join(QLatin1Char('\n')).toStdString()});
        }
        return;
    }
    m_pSystemctl = new QProcess(this);
    // Merged so that readAll() in OnSystemctlEnded also returns what systemctl writes to its error
    // output.
    m_pSystemctl->setProcessChannelMode(QProcess::MergedChannels);
    m_pSystemctlDeadline = new QTimer(this);
    m_pSystemctlDeadline->setSingleShot(true);
    connect(m_pSystemctlDeadline, &QTimer::timeout, this, [this] { OnSystemctlEnded(true); });
    connect(m_pSystemctl, &QProcess::finished, this, [this] { OnSystemctlEnded(false); });
    connect(m_pSystemctl, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are passed over here: a crash also emits finished, which brings it to the
        // same handler.
        if (error == QProcess::FailedToStart) {
            OnSystemctlEnded(false);
        }
    });
    // Started after the handlers are connected, so no outcome can come before there is something
    // to receive it.
    m_pSystemctlDeadline->start(m_deadlines.systemctl);
    m_pSystemctl->start(program, {QStringLiteral("--no-ask-password"), QLatin1String(VerbOf(m_action))});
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
    // Deletion waits for the event loop, so the process can still be read, killed and waited for
    // below.
    process->deleteLater();

    // The exit code means something just after a normal exit, so the exit status is tested before
    // it.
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
    // Added last, so the message lists the refusals in the order the ways were tried, one per
    // line.
    m_refusals << QStringLiteral("systemctl: ") + why;
    Finish({false, m_refusals.join(QLatin1Char('\n')).toStdString()});
}

// Takes the list out before calling anyone. A callback may then start a new request, which finds
// m_waiting empty and begins its own list; otherwise it would be taken for a caller of the
// finished request, and its push_back could move the vector under the loop. The clear() is there
// because a moved-from vector has no guaranteed content.
void CLogindPowerOff::Finish(const PowerOffResult& result)
{
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Done& done : waiting) {
        done(result);
    }
}

} // namespace velquist
