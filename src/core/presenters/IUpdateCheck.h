#pragma once

#include <functional>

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
    using Done = std::function<void(UpdateOutcome)>;

    virtual ~IUpdateCheck() = default;

    // Starts the check; the window keeps answering while it waits for the server. done runs once on the GUI
    // thread with the outcome, after the question and any retrieval the user asked for are over, and never
    // after Cancel().
    virtual void BeginCheck(Done done) = 0;

    // The window is closing: ends the check or retrieval at its next step and drops its outcome.
    virtual void Cancel() = 0;
};

} // namespace velquist
