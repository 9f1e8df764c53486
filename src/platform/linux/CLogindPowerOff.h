#pragma once

#include "ports/IPowerOff.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>

class QDBusPendingCallWatcher;
class QProcess;
class QTimer;

namespace velquist {

// How long each path of the power-off may take before it counts as not answering.
struct PowerOffDeadlines {
    std::chrono::milliseconds dbusCall {10000}; // each of the two D-Bus services
    std::chrono::milliseconds systemctl {15000};
};

// Powers off through systemd-logind on the system bus (PowerOff, not interactive), else through
// ConsoleKit's PowerOff, else with "systemctl poweroff". A path that is absent is passed over; the
// refusals of those present make up the reason. Every step is asynchronous and has its deadline, so the
// GUI thread never waits; a service that does not answer in time is reported as such.
// Restart, Sleep and Hibernate take the same three paths (Reboot, Suspend, Hibernate; systemctl reboot,
// suspend, hibernate). Lock and Log off ask logind for the caller's own session (GetSessionByPID, else the
// session XDG_SESSION_ID names) and call its Lock or Terminate. Unless programs may be closed without asking,
// a block inhibitor of the action stops the request and is named; delay inhibitors logind honours itself.
class CLogindPowerOff final : public QObject, public IPowerOff {
    Q_OBJECT

public:
    // systemctl: the program of the last path, looked up in PATH unless it is absolute.
    explicit CLogindPowerOff(std::string systemctl = "systemctl", PowerOffDeadlines deadlines = {});
    ~CLogindPowerOff() override;

    // A request made while another runs is answered when the first one ends, with its result.
    void RequestPowerOff(Done done) override;
    void RequestAction(PowerAction action, bool closePrograms, Done done) override;
    void QueryAvailability(AvailabilityDone done) override;

private:
    void Begin(PowerAction action);
    void CheckInhibitors(PowerAction action);
    void CallSession(const QString& path);
    void FindSessionFromEnvironment();
    void CallService(int index);
    void OnServiceReply(int index, QDBusPendingCallWatcher* watcher);
    void RunSystemctl();
    void OnSystemctlEnded(bool timedOut);
    void Finish(const PowerOffResult& result);

    std::string m_strSystemctl;
    PowerOffDeadlines m_deadlines;
    std::vector<Done> m_waiting; // the callers of the request in progress
    PowerAction m_action = PowerAction::PowerOff; // the request in progress
    QStringList m_refusals;
    QProcess* m_pSystemctl = nullptr;
    QTimer* m_pSystemctlDeadline = nullptr;
};

} // namespace velquist
