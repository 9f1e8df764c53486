/*
 * Runs one update check for the main window and reports its end as an UpdateOutcome through the
 * caller's callback. BeginCheck prepares the descriptors and starts the check, OnCheckEnded shows
 * the progress window if the update is wanted, and OutcomeOf translates the result. Cancel sets a
 * flag that each later step looks at, and from then on the callback is not called.
 */
#include "CUpdateHandOver.h"

#include "ports/IFileSystem.h"
#include "ports/INetworkState.h"
#include "ports/Services.h"
#include "settings/Version.h"
#include "update/CUpdateProgress.h"
#include "views/IMainWindowView.h"

#include <utility>

namespace velquist {

CUpdateHandOver::CUpdateHandOver(const CServices& services, IMainWindowView& view, UpdateViews views,
                                 std::string publicKey, CUtilityClass& utility)
    : m_services(services), m_view(view),
      m_update(std::make_unique<CInternetUpdate>(
          UpdatePorts::From(services), utility, views,
          RetrievalSettings {services.files.PrivateTempFolder(), services.files.ProgramPath(), std::move(publicKey)}))
{
}

// A cancel by the user outranks the other results except InstallerStarted. NothingToReport and
// Failed both become NothingToDo, for which the main window shows no message.
UpdateOutcome CUpdateHandOver::OutcomeOf(bool cancelledByUser, UpdateResult result)
{
    // A Cancel too late to stop the worker leaves the started installer running: the window still closes.
    if (cancelledByUser && result != UpdateResult::InstallerStarted) {
        return UpdateOutcome::Cancelled;
    }
    switch (result) {
    case UpdateResult::InstallerStarted:
        return UpdateOutcome::InstallerStarted;
    case UpdateResult::NothingSaved:
        return UpdateOutcome::NothingSaved;
    case UpdateResult::Cancelled:
        return UpdateOutcome::Cancelled;
    case UpdateResult::NothingToReport:
    case UpdateResult::Failed:
        break;
    }
    return UpdateOutcome::NothingToDo;
}

void CUpdateHandOver::BeginCheck(Done done)
{
    std::string version;
    GetProgramVersionText(version);
    m_update->SetUrlDescriptors(VersionIntegerText(version));
    if (m_bCancelled) {
        return;
    }
    // Without a connection the callback runs before BeginCheck returns.
    if (!m_services.networkState.IsConnected()) {
        if (done) {
            done(UpdateOutcome::NothingToDo);
        }
        return;
    }
    // The window goes on while the check waits for the server; the question comes when it has answered.
    m_update->BeginCheckForUpdate([this, done = std::move(done)](bool wanted) { OnCheckEnded(wanted, done); });
}

void CUpdateHandOver::OnCheckEnded(bool wanted, const Done& done)
{
    if (m_bCancelled) {
        return;
    }
    UpdateOutcome outcome = UpdateOutcome::NothingToDo;
    if (wanted) {
        CUpdateProgress progress(*m_update);
        // The lambda refers to a local object, so the view must run it before RunUpdateProgress
        // returns.
        m_view.RunUpdateProgress([&progress](IProgressView& window) { progress.DoModal(window); });
        // The window may have been closed while the progress ran, so the flag is tested again
        // before reporting to it.
        if (m_bCancelled) {
            return;
        }
        outcome = OutcomeOf(progress.CancelledByUser(), m_update->Result());
    }
    if (done) {
        done(outcome);
    }
}

void CUpdateHandOver::Cancel()
{
    // Set first, so that a callback run from within the engine's Cancel already finds it. It is
    // not reset: a cancelled object starts no further check.
    m_bCancelled = true;
    m_update->Cancel();
}

} // namespace velquist
