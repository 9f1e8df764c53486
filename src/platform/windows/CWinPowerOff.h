#pragma once

#include "base/Lifetime.h"
#include "ports/IPowerOff.h"

#include <functional>
#include <memory>
#include <string>

namespace velquist {

class IGuiThread;

// Shuts Windows down at once: enables the shutdown privilege of this process, then ExitWindowsEx with
// EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG and the reason "planned". A refusal comes back with the
// system's own words. ExitWindowsEx only starts the shutdown and returns; its answer is posted to the GUI
// thread, so done runs from that thread's loop, never inside RequestPowerOff.
class CWinPowerOff final : public IPowerOff {
public:
    // The last step; it returns false and leaves the error in GetLastError when the system refuses.
    using ExitWindowsFunction = std::function<bool(unsigned flags, unsigned long reason)>;
    // The other actions' last steps, alike: SetSuspendState(hibernate, FALSE, FALSE) and LockWorkStation().
    struct ActionCalls {
        std::function<bool(bool hibernate)> setSuspendState;
        std::function<bool()> lockWorkStation;
    };
    static constexpr unsigned kEwxLogoff = 0x0;
    static constexpr unsigned kEwxShutdown = 0x1;
    static constexpr unsigned kEwxReboot = 0x2;
    static constexpr unsigned kEwxForce = 0x4;
    static constexpr unsigned kEwxForceIfHung = 0x10;

    static constexpr unsigned kShutdownFlags = 0x15; // EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG
    static constexpr unsigned long kShutdownReason = 0x80000000UL; // SHTDN_REASON_FLAG_PLANNED

    // exitWindows: ExitWindowsEx itself when empty. Tests pass a recorder: under Wine the real call ends
    // every program of the prefix.
    // gui: the thread whose loop delivers the answers; none is delivered once this object has gone.
    explicit CWinPowerOff(IGuiThread& gui, ExitWindowsFunction exitWindows = {}, ActionCalls calls = {});
    CWinPowerOff(const CWinPowerOff&) = delete;
    CWinPowerOff& operator=(const CWinPowerOff&) = delete;

    void RequestPowerOff(Done done) override;
    // Restart and Log off: ExitWindowsEx with EWX_REBOOT or EWX_LOGOFF, EWX_FORCE only when programs may be closed
    // without asking (EWX_FORCEIFHUNG always), the planned reason. Sleep and Hibernate: SetSuspendState.
    // Lock: LockWorkStation. Power off without closing programs drops EWX_FORCE likewise.
    void RequestAction(PowerAction action, bool closePrograms, Done done) override;
    // Sleep and Hibernate as GetPwrCapabilities tells (S1 to S3; S4 with a hibernation file).
    void QueryAvailability(AvailabilityDone done) override;

    // ExitWindowsEx's flags for an action that it carries out.
    static unsigned ExitFlags(PowerAction action, bool closePrograms);

    // The request itself, answered at once: the privilege, then the last step.
    PowerOffResult RequestNow();

    // Enables the shutdown privilege in this process's token; an empty text, or why it could not.
    static std::string EnableShutdownPrivilege();

private:
    void Answer(Done done, PowerOffResult result);
    PowerOffResult Exit(unsigned flags, bool privilege);
    static PowerOffResult Outcome(bool ok);

    IGuiThread& m_gui;
    ExitWindowsFunction m_exitWindows;
    ActionCalls m_calls;
    CLifetime m_life; // answers run only while this object lives
};

} // namespace velquist
