#pragma once

#include "ports/IPowerOff.h"

#include <functional>

namespace velquist {

// Shuts Windows down at once: enables the shutdown privilege of this process, then ExitWindowsEx with
// EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG and the reason "planned". A refusal comes back with the
// system's own words.
class CWinPowerOff final : public IPowerOff {
public:
    // The last step; it returns false and leaves the error in GetLastError when the system refuses.
    using ExitWindowsFunction = std::function<bool(unsigned flags, unsigned long reason)>;

    static constexpr unsigned kShutdownFlags = 0x15; // EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG
    static constexpr unsigned long kShutdownReason = 0x80000000UL; // SHTDN_REASON_FLAG_PLANNED

    // exitWindows: ExitWindowsEx itself when empty. Tests pass a recorder: under Wine the real call ends
    // every program of the prefix.
    explicit CWinPowerOff(ExitWindowsFunction exitWindows = {});

    PowerOffResult RequestPowerOff() override;

    // Enables the shutdown privilege in this process's token; an empty text, or why it could not.
    static std::string EnableShutdownPrivilege();

private:
    ExitWindowsFunction m_exitWindows;
};

} // namespace velquist
