#include "CUpdateHandOver.h"

#include "IMainWindowView.h"
#include "ports/IFileSystem.h"
#include "ports/INetworkState.h"
#include "ports/Services.h"
#include "settings/Version.h"

#include <chrono>
#include <utility>

namespace velquist {

CUpdateHandOver::CUpdateHandOver(const CServices& services, IMainWindowView& view, std::string publicKey)
    : m_services(services), m_view(view), m_strPublicKey(std::move(publicKey))
{
    m_update.SetNetworkState(&m_services.networkState);
}

UpdateOutcome CUpdateHandOver::OutcomeOf(bool workerClosedDialog, bool cancelRequested, int result)
{
    if (!workerClosedDialog && cancelRequested) {
        return UpdateOutcome::Cancelled;
    }
    switch (result) {
    case 1:
        return UpdateOutcome::InstallerStarted;
    case 2:
        return UpdateOutcome::NothingSaved;
    default:
        return UpdateOutcome::NothingToDo;
    }
}

void CUpdateHandOver::BeginCheck(Done done)
{
    const UpdateOutcome outcome = CheckForUpdate();
    if (!m_bCancelled && done) {
        done(outcome);
    }
}

UpdateOutcome CUpdateHandOver::CheckForUpdate()
{
    std::string version;
    GetProgramVersionText(version);
    m_update.SetUrlDescriptors(VersionIntegerText(version));
    if (!m_services.networkState.IsConnected()) {
        return UpdateOutcome::NothingToDo;
    }
    if (m_update.CheckForUpdate() != 1 || m_bCancelled) {
        return UpdateOutcome::NothingToDo;
    }
    m_update.SetRetrievalServices(RetrievalServices {&m_services.installer, &m_services.launcher,
                                                     m_services.files.PrivateTempFolder(),
                                                     m_services.files.ProgramPath(), m_strPublicKey});
    m_view.RunUpdateProgress(m_update);
    return OutcomeOf(m_update.WorkerClosedDialog(), m_update.CancelRequested(), m_update.m_result.load());
}

void CUpdateHandOver::Cancel()
{
    m_bCancelled = true;
    m_update.RequestCancel();
}

CUpdateHandOver::~CUpdateHandOver()
{
    // A retrieval that a cancelled progress dialog left behind ends at its next step; what the worker asks of
    // the GUI thread meanwhile is served, so that neither waits for the other.
    m_update.RequestCancel();
    m_view.WaitServingEvents([this] { return m_update.WaitForWorker(std::chrono::milliseconds(20)); });
}

} // namespace velquist
