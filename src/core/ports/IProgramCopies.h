#pragma once

namespace velquist {

// The other running copies of this very program file: the update's "close the application's windows" reaches
// them through this, as a front end closes only its own windows (a Qt program on Linux cannot close another
// program's windows).
class IProgramCopies {
public:
    virtual ~IProgramCopies() = default;

    // Asks every other copy of this program file run by this user, other than one in updater mode (which shows
    // no window that bears the application title), to close as its main window's close box does. Returns how
    // many were asked.
    virtual int CloseOtherCopies() = 0;
};

} // namespace velquist
