#pragma once

namespace velquist {

// How the once-per-run update check ended, as far as the main window is concerned.
enum class UpdateOutcome {
    NothingToDo, // no newer build, offline, declined, failed (already reported), or saved elsewhere
    InstallerStarted, // the downloaded copy runs and takes over: the window closes
    NothingSaved, // the user chose Save As and nothing was saved
    Cancelled, // the download was cancelled: nothing was installed or saved
};

// The update check that the main window hands over to at its first timer tick.
class IUpdateCheck {
public:
    virtual ~IUpdateCheck() = default;
    // Checks, asks the user and runs the retrieval; returns once it is over. Runs on the GUI thread.
    virtual UpdateOutcome CheckForUpdate() = 0;
    // Cancels a retrieval still running and waits for it; the window is about to be destroyed.
    virtual void Shutdown() { }
};

} // namespace velquist
