#pragma once

#include "ports/IInstanceChannel.h"

#include <QDBusVirtualObject>

#include <chrono>
#include <memory>
#include <string>

namespace velquist {

// The well-known name com.brellik.Velquist on the session bus, with the object /com/brellik/Velquist and its
// interface com.brellik.Velquist1:
//   Start(s action, x moment) -> (s text)   action: a command-line word, or "" for the window's choice;
//                                           moment: seconds since 1970
//   StartIn(s action, u seconds) -> (s text)  the moment: seconds after the running copy receives the call
//   Cancel() -> (s text)
//   Postpone(u seconds) -> (s text)
//   Status() -> (b scheduled, s action, x moment, s text)
//   Show()
// A command that finds no schedule fails with com.brellik.Velquist1.Error.NoSchedule, a refused one with
// com.brellik.Velquist1.Error.Refused; the error's message is the text. Without a session bus the program
// runs alone. The bus connection is the one Qt keeps anyway: nothing runs while nobody calls.
//
// Which copy runs is decided by a lock on a file in the user's private folder, one per session bus, so that
// a start learns it in a system call: the first copy takes the name only once its window is up, and a later
// start that finds the lock taken waits for the name to appear (or for the lock to come free, when that copy
// was ending) before it hands its command over. A command (status, cancel, postpone) only looks at the lock.
// The name of the lock file for a session bus (SessionBusKey of its address).
std::string InstanceLockFileName(const std::string& busKey);

class CDbusInstanceChannel final : public QDBusVirtualObject, public IInstanceChannel {
    Q_OBJECT

public:
    static constexpr const char* kService = "com.brellik.Velquist";
    static constexpr const char* kPath = "/com/brellik/Velquist";
    static constexpr const char* kInterface = "com.brellik.Velquist1";

    explicit CDbusInstanceChannel(std::chrono::milliseconds sendTimeout = std::chrono::milliseconds(10000));
    ~CDbusInstanceChannel() override;

    bool Claim() override;
    Presence FindRunningCopy() override;
    void Serve(Handler handler) override;
    std::optional<InstanceReply> Send(const InstanceCommand& command) override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool Register();
    bool WaitForTheRunningCopy();

    std::chrono::milliseconds m_sendTimeout;
    Handler m_handler;
    bool m_bRegistered = false;
    int m_lock = -1;
};

} // namespace velquist
