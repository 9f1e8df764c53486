#include "CDbusInstanceChannel.h"

#include "FileSystem.h"
#include "SessionEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace velquist {

namespace {

const QString kNoScheduleError = QStringLiteral("com.brellik.Velquist1.Error.NoSchedule");
const QString kRefusedError = QStringLiteral("com.brellik.Velquist1.Error.Refused");
// How long a later start waits for a running copy that has the lock but not yet the name.
constexpr std::chrono::milliseconds kNameWait(5000);

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::optional<PowerAction> ActionOfWord(const QString& word)
{
    for (const PowerAction action : kAllActions) {
        if (word == QLatin1String(ActionKeyword(action).data(), static_cast<qsizetype>(ActionKeyword(action).size()))) {
            return action;
        }
    }
    return std::nullopt;
}

constexpr const char* kLockPrefix = "instance-";
constexpr const char* kLockSuffix = ".lock";

bool HasSessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && address[0] != '\0';
}

// The lock's file names the session bus that the copies meet on (without an address, the display), so that two
// sessions sharing the folder never keep each other out.
std::string LockFileName()
{
    const char* display = std::getenv("DISPLAY");
    return InstanceLockFileName(HasSessionBusAddress() ? SessionBusKey(std::getenv("DBUS_SESSION_BUS_ADDRESS"))
                                                       : std::string("display:") + (display ? display : ""));
}

enum class LockState { Ours, Taken, Unavailable };

// Whether another process holds the lock on this file. Looking takes a shared lock for an instant, which two
// lookers never hold against each other; a start that meets it tries again.
bool LockHeld(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Whether any copy holds a lock in the folder, whatever bus it belongs to.
bool AnyLockHeld(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool held = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!held && name.rfind(kLockPrefix, 0) == 0 && name.size() > std::strlen(kLockSuffix)
            && name.compare(name.size() - std::strlen(kLockSuffix), std::string::npos, kLockSuffix) == 0) {
            held = LockHeld(folder + name);
        }
    }
    ::closedir(dir);
    return held;
}

LockState TakeLock(int& fd)
{
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) {
        return LockState::Unavailable;
    }
    fd = ::open((folder + LockFileName()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return LockState::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return LockState::Ours;
    }
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? LockState::Taken : LockState::Unavailable;
}

bool NameNotThereYet(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
}

// A "u" argument as the command's seconds; what exceeds an int stays too long, for the limits to refuse.
int Seconds(const QVariant& value)
{
    return static_cast<int>(std::min<uint>(value.toUInt(), static_cast<uint>(std::numeric_limits<int>::max())));
}

QString WordOfAction(PowerAction action)
{
    return QString::fromLatin1(ActionKeyword(action).data(), static_cast<qsizetype>(ActionKeyword(action).size()));
}

bool NameHasOwner(const QDBusConnection& bus)
{
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QLatin1String(CDbusInstanceChannel::kService));
    return reply.isValid() && reply.value();
}

} // namespace

std::string InstanceLockFileName(const std::string& busKey)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a: the same name from every build
    for (const char c : busKey) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char name[48];
    std::snprintf(name, sizeof name, "%s%016llx%s", kLockPrefix, static_cast<unsigned long long>(hash), kLockSuffix);
    return name;
}

CDbusInstanceChannel::CDbusInstanceChannel(std::chrono::milliseconds sendTimeout) : m_sendTimeout(sendTimeout) { }

CDbusInstanceChannel::~CDbusInstanceChannel()
{
    if (m_bRegistered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QLatin1String(kPath));
        bus.unregisterService(QLatin1String(kService));
    }
    if (m_lock >= 0) {
        ::close(m_lock);
    }
}

bool CDbusInstanceChannel::Claim()
{
    switch (TakeLock(m_lock)) {
    case LockState::Ours:
        // The name follows once the event loop runs, that is after the window is shown.
        QTimer::singleShot(0, this, [this] { Register(); });
        return true;
    case LockState::Taken:
        return WaitForTheRunningCopy();
    case LockState::Unavailable:
        break;
    }
    return Register();
}

// The lock is taken: by a copy on its way to its name, or by one that is ending. Whichever comes first decides:
// the name (hand the command over) or the lock (this copy runs).
bool CDbusInstanceChannel::WaitForTheRunningCopy()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return true; // without a bus the running copy cannot be reached: this one runs alone
    }
    const auto deadline = std::chrono::steady_clock::now() + std::min(m_sendTimeout, kNameWait);
    while (true) {
        if (TakeLock(m_lock) == LockState::Ours) {
            QTimer::singleShot(0, this, [this] { Register(); });
            return true;
        }
        if (NameHasOwner(bus) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QThread::msleep(20);
    }
}

IInstanceChannel::Presence CDbusInstanceChannel::FindRunningCopy()
{
    const std::string folder = PrivateTempFolder();
    if (!folder.empty() && LockHeld(folder + LockFileName())) {
        return QDBusConnection::sessionBus().isConnected() ? Presence::Running : Presence::Unreachable;
    }
    if (HasSessionBusAddress()) {
        // A copy that runs without a lock (no private folder) still has its name.
        return NameHasOwner(QDBusConnection::sessionBus()) ? Presence::Running : Presence::None;
    }
    // No bus to name one (and none started just to look): a copy that holds any lock here runs where this
    // command cannot reach it.
    return !folder.empty() && AnyLockHeld(folder) ? Presence::Unreachable : Presence::None;
}

// Takes the name; false when another copy holds it.
bool CDbusInstanceChannel::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return true; // no session bus: nobody else can be reached either
    }
    // The object first, so that no call finds the name without it.
    if (!bus.registerVirtualObject(QLatin1String(kPath), this)) {
        return true;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus.interface()->registerService(QLatin1String(kService), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_bRegistered = true;
        return true;
    }
    bus.unregisterObject(QLatin1String(kPath));
    return !reply.isValid(); // a bus that refuses the request leaves this copy alone
}

void CDbusInstanceChannel::Serve(Handler handler)
{
    m_handler = std::move(handler);
}

std::optional<InstanceReply> CDbusInstanceChannel::Send(const InstanceCommand& command)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QString method;
    QList<QVariant> args;
    switch (command.kind) {
    case InstanceCommand::Kind::Show:
        method = QStringLiteral("Show");
        break;
    case InstanceCommand::Kind::Start:
        // A delay counts from the running copy's own clock: a copy slow to answer does not eat it.
        method = command.relative ? QStringLiteral("StartIn") : QStringLiteral("Start");
        args << (command.action ? WordOfAction(*command.action) : QString());
        if (command.relative) {
            args << QVariant::fromValue(static_cast<uint>(std::max(command.seconds, 0)));
        } else {
            args << QVariant::fromValue(static_cast<qlonglong>(command.moment));
        }
        break;
    case InstanceCommand::Kind::Cancel:
        method = QStringLiteral("Cancel");
        break;
    case InstanceCommand::Kind::Postpone:
        method = QStringLiteral("Postpone");
        args << QVariant::fromValue(static_cast<uint>(command.seconds));
        break;
    case InstanceCommand::Kind::Status:
        method = QStringLiteral("Status");
        break;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), method);
    call.setArguments(args);
    call.setAutoStartService(false);
    // The running copy may still be on its way to its window, before it takes the name.
    const auto deadline = std::chrono::steady_clock::now() + std::min(m_sendTimeout, kNameWait);
    QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(m_sendTimeout.count()));
    while (NameNotThereYet(reply) && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(20);
        reply = bus.call(call, QDBus::Block, static_cast<int>(m_sendTimeout.count()));
    }
    if (method == QLatin1String("StartIn") && reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        // A running copy of an earlier build knows only the moment.
        call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                                              QStringLiteral("Start"));
        call.setArguments({args[0], QVariant::fromValue(static_cast<qlonglong>(command.moment))});
        call.setAutoStartService(false);
        reply = bus.call(call, QDBus::Block, static_cast<int>(m_sendTimeout.count()));
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == kNoScheduleError) {
            return ReplyLine(1, reply.errorMessage().toStdString());
        }
        if (reply.errorName() == kRefusedError) {
            return ReplyLine(2, reply.errorMessage().toStdString());
        }
        return std::nullopt;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    const QList<QVariant> values = reply.arguments();
    if (command.kind == InstanceCommand::Kind::Status) {
        if (values.size() != 4) {
            return std::nullopt;
        }
        InstanceReply status = ReplyLine(values[0].toBool() ? 0 : 1, values[3].toString().toStdString());
        status.scheduled = values[0].toBool();
        status.action = ActionOfWord(values[1].toString()).value_or(PowerAction::PowerOff);
        status.moment = static_cast<std::time_t>(values[2].toLongLong());
        return status;
    }
    return ReplyLine(0, values.isEmpty() ? std::string() : values[0].toString().toStdString());
}

QString CDbusInstanceChannel::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"com.brellik.Velquist1\">"
                          "<method name=\"Start\"><arg name=\"action\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"moment\" type=\"x\" direction=\"in\"/>"
                          "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"StartIn\"><arg name=\"action\" type=\"s\" direction=\"in\"/>"
                          "<arg name=\"seconds\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"Cancel\"><arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"Postpone\"><arg name=\"seconds\" type=\"u\" direction=\"in\"/>"
                          "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"Status\"><arg name=\"scheduled\" type=\"b\" direction=\"out\"/>"
                          "<arg name=\"action\" type=\"s\" direction=\"out\"/>"
                          "<arg name=\"moment\" type=\"x\" direction=\"out\"/>"
                          "<arg name=\"text\" type=\"s\" direction=\"out\"/></method>"
                          "<method name=\"Show\"/>"
                          "</interface>");
}

bool CDbusInstanceChannel::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage
        || (!message.interface().isEmpty() && message.interface() != QLatin1String(kInterface))) {
        return false;
    }
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    auto answer = [&](const QDBusMessage& reply) {
        connection.send(reply);
        return true;
    };

    InstanceCommand command;
    if (member == QLatin1String("Show") && args.isEmpty()) {
        command.kind = InstanceCommand::Kind::Show;
    } else if ((member == QLatin1String("Start") && message.signature() == QLatin1String("sx"))
               || (member == QLatin1String("StartIn") && message.signature() == QLatin1String("su"))) {
        command.kind = InstanceCommand::Kind::Start;
        const QString word = args[0].toString();
        if (!word.isEmpty()) {
            command.action = ActionOfWord(word);
            if (!command.action) {
                return answer(message.createErrorReply(
                    kRefusedError,
                    QStringLiteral("unknown action '%1': use poweroff, restart, sleep, hibernate, "
                                   "logoff or lock")
                        .arg(word)));
            }
        }
        if (member == QLatin1String("StartIn")) {
            command.relative = true;
            command.seconds = Seconds(args[1]);
        } else {
            command.moment = static_cast<std::time_t>(args[1].toLongLong());
        }
    } else if (member == QLatin1String("Cancel") && args.isEmpty()) {
        command.kind = InstanceCommand::Kind::Cancel;
    } else if (member == QLatin1String("Postpone") && message.signature() == QLatin1String("u")) {
        command.kind = InstanceCommand::Kind::Postpone;
        command.seconds = Seconds(args[0]);
    } else if (member == QLatin1String("Status") && args.isEmpty()) {
        command.kind = InstanceCommand::Kind::Status;
    } else {
        return false; // Qt answers with UnknownMethod
    }
    if (!m_handler) {
        return answer(message.createErrorReply(kRefusedError, QStringLiteral("Velquist is not ready.")));
    }

    const InstanceReply reply = m_handler(command);
    if (command.kind == InstanceCommand::Kind::Status) {
        return answer(
            message.createReply({reply.scheduled, reply.scheduled ? WordOfAction(reply.action) : QString(),
                                 QVariant::fromValue(static_cast<qlonglong>(reply.moment)), Text(reply.text)}));
    }
    if (reply.exitCode == 1) {
        return answer(message.createErrorReply(kNoScheduleError, Text(reply.text)));
    }
    if (reply.exitCode != 0) {
        return answer(message.createErrorReply(kRefusedError, Text(reply.text)));
    }
    if (command.kind == InstanceCommand::Kind::Show) {
        return answer(message.createReply());
    }
    return answer(message.createReply(Text(reply.text)));
}

} // namespace velquist
