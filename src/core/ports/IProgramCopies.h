#pragma once

namespace velquist {

// The other running copies of this very program file, asked to close by the process rather than by a window:
// a Qt program on Linux cannot close another program's windows, so the update's "close the application's
// windows" reaches the other copies through this. A Win32 front end closes their windows by title itself, and
// there this asks none.
class IProgramCopies {
public:
    virtual ~IProgramCopies() = default;

    // Asks every other copy of this program file run by this user, other than one in updater mode (which shows
    // no window that bears the application title), to close as its main window's close box does. Returns how
    // many were asked.
    virtual int CloseOtherCopies() = 0;
};

} // namespace velquist
