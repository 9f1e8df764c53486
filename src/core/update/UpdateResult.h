#pragma once

namespace velquist {

// How a run of the progress dialog ended, for the main window.
enum class UpdateResult {
    NothingToReport, // the dialog could not start, or the build was saved with Save As
    InstallerStarted, // Install: the downloaded copy runs and this program is to end
    NothingSaved, // Save As, then no path chosen
    Failed, // the retrieval failed and has said why
    Cancelled, // the user cancelled the progress dialog (or the program is closing)
};

// The outcome as the number m_result holds: 0, 1, 2 or -1 (a cancel leaves 0).
constexpr int ResultCode(UpdateResult result)
{
    switch (result) {
    case UpdateResult::InstallerStarted:
        return 1;
    case UpdateResult::NothingSaved:
        return 2;
    case UpdateResult::Failed:
        return -1;
    case UpdateResult::NothingToReport:
    case UpdateResult::Cancelled:
        break;
    }
    return 0;
}

} // namespace velquist
