#pragma once

namespace velquist {

// Finds and ends the running copies of the installed program: processes of this user, other than this one,
// that run the installed program file itself (never a match by name alone).
class IProcessFinder {
public:
    virtual ~IProcessFinder() = default;

    // True when such a copy runs now. Looks once and keeps nothing open.
    virtual bool FindRunningCopy() = 0;

    // Asks the copy found first to close, waits for it a while and kills it if it is still there.
    // True when it has ended; false when none was found or it outlived the kill.
    virtual bool CloseRunningCopy() = 0;
};

} // namespace velquist
