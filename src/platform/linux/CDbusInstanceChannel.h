#pragma once

#include "ports/IInstanceChannel.h"

#include <QDBusVirtualObject>

#include <chrono>
#include <memory>

namespace velquist {

// The well-known name com.brellik.Velquist on the session bus, with the object /com/brellik/Velquist and its
// interface com.brellik.Velquist1:
//   Start(s action, x moment) -> (s text)   action: a command-line word, or "" for the window's choice;
//                                           moment: seconds since 1970
//   Cancel() -> (s text)
//   Postpone(u seconds) -> (s text)
//   Status() -> (b scheduled, s action, x moment, s text)
//   Show()
// A command that finds no schedule fails with com.brellik.Velquist1.Error.NoSchedule, a refused one with
// com.brellik.Velquist1.Error.Refused; the error's message is the text. Without a session bus the program
// runs alone. The bus connection is the one Qt keeps anyway: nothing runs while nobody calls.
class CDbusInstanceChannel final : public QDBusVirtualObject, public IInstanceChannel {
    Q_OBJECT

public:
    static constexpr const char* kService = "com.brellik.Velquist";
    static constexpr const char* kPath = "/com/brellik/Velquist";
    static constexpr const char* kInterface = "com.brellik.Velquist1";

    explicit CDbusInstanceChannel(std::chrono::milliseconds sendTimeout = std::chrono::milliseconds(10000));
    ~CDbusInstanceChannel() override;

    bool Claim() override;
    void Serve(Handler handler) override;
    std::optional<InstanceReply> Send(const InstanceCommand& command) override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    std::chrono::milliseconds m_sendTimeout;
    Handler m_handler;
    bool m_bRegistered = false;
};

} // namespace velquist
