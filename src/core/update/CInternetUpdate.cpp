/*
 * Runs the update's network work on one worker thread at a time and brings each end back to the
 * GUI thread. A check or a retrieval starts a worker, whose last act is to post a task through
 * Finish; that task joins the thread and hands on the answer. The worker handle is touched on the
 * GUI thread only and so needs no lock. One cancellation object is shared by the workers, the
 * requests and the worker's views, and nothing here resets it: after a cancel no new work starts.
 */
#include "CInternetUpdate.h"

#include "SelfInstall.h"
#include "VelquistConfig.h"
#include "base/Atoi.h"
#include "ports/Services.h"
#include "settings/CUtilityClass.h"
#include "settings/Registry.h"
#include "views/IGuiThread.h"
#include "views/IMessageBox.h"

#include <cstdlib>

namespace velquist {

UpdatePorts UpdatePorts::From(const CServices& services)
{
    // Filled by position, so the order must follow the members of UpdatePorts.
    return {services.store,     services.http,     services.credentials,  services.fileOutput,
            services.installer, services.launcher, services.networkState, services.files};
}

// The members are built in the order the class declares them: the cancellation and the worker's
// views must stay ahead of the proxy, request and check objects that are given them.
CInternetUpdate::CInternetUpdate(UpdatePorts ports, CUtilityClass& utility, UpdateViews views,
                                 RetrievalSettings settings)
    : m_ports(ports), m_utility(utility), m_views(views), m_settings(std::move(settings)),
      m_cancel(std::make_shared<CCancellation>()), m_workerViews(views, m_cancel),
      m_proxyAuth(ports.store, ports.credentials, m_workerViews),
      m_requests(ports.http, ports.fileOutput, m_proxyAuth, m_workerViews),
      m_check(m_requests, ports.networkState, m_workerViews, m_workerViews)
{
    m_requests.SetCancelFlag(&m_cancel->Flag());
}

CInternetUpdate::~CInternetUpdate()
{
    Cancel();
}

void CInternetUpdate::Cancel()
{
    // Cancelled before the wait: a worker waiting for a dialog's answer needs this to be released,
    // or the GUI thread would wait for a worker that waits for it.
    m_cancel->Cancel();
    m_worker.reset();
}

void CInternetUpdate::SetUrlDescriptors(const std::string& versionText)
{
    const char* host = std::getenv("VELQUIST_UPDATE_HOST");
    // A variable that is set but empty counts as not set.
    const std::string server = host != nullptr && host[0] != '\0' ? host : config::kUpdateHost;
    m_url.m_versionHost = server;
    m_url.m_versionDir = "ftp";
    m_url.m_versionFile = "velquist.ver";
    m_url.m_downloadHost = server;
    m_url.m_downloadDir = "/ftp/bin";
    m_url.m_updateFile = kProgramFileName;
    m_url.m_productName = config::kProductName;
    m_requests.SetProductName(m_url.m_productName);
    m_utility.m_strRegistryName = config::kProductName;
    m_programVersion = Atoi(versionText);
}

int CInternetUpdate::CheckForUpdate()
{
    // One end time for the whole check, not a fresh allowance for each request.
    m_requests.SetDeadline(std::chrono::steady_clock::now() + m_settings.requestDeadline);
    const CUpdateCheck::Outcome outcome = m_check.Run(m_url, m_programVersion);
    // Lifted again because the same requests object serves the retrieval later.
    m_requests.SetDeadline(std::chrono::steady_clock::time_point::max());
    return outcome == CUpdateCheck::Outcome::Wanted && !m_cancel->IsCancelled() ? 1 : 0;
}

void CInternetUpdate::Finish(CLifetime::CWatch worker, std::function<void()> onGuiThread)
{
    // The GUI thread never waits long for the join: the thread has nothing left to do.
    m_views.gui.Post(m_life.Guard([this, worker, onGuiThread = std::move(onGuiThread)] {
        // False once a newer worker has started. If the dialog opens while the check's end is
        // still queued, OnInitDialog joins the check and starts the retrieval; this late task must
        // then not join the retrieval, which would block the GUI thread until it ended.
        if (worker.Alive()) {
            CWorkerThread::Join(m_worker);
        }
        if (onGuiThread) {
            onGuiThread();
        }
    }));
}

void CInternetUpdate::BeginCheckForUpdate(std::function<void(bool)> done)
{
    // Here done is dropped without being called, so a caller must not count on an answer.
    if (m_worker || m_cancel->IsCancelled()) {
        return;
    }
    // Renewed before Watch, so that the new watch is this worker's and earlier ones go stale.
    m_workerLife.Renew();
    m_worker = CWorkerThread::Start(m_cancel, [this, worker = m_workerLife.Watch(), done = std::move(done)] {
        const bool wanted = CheckForUpdate() == 1;
        Finish(worker, [this, wanted, done] {
            // Asked again here, since a cancel can come between the post and this task.
            if (done && !m_cancel->IsCancelled()) {
                done(wanted);
            }
        });
    });
}

bool CInternetUpdate::OnInitDialog(IRetrievalProgress& progress)
{
    // Reset first, so that a dialog refused below doesn't report the previous run's result.
    m_result = UpdateResult::NothingToReport;
    progress.SetProgressPos(0);
    progress.SetStatusText("Checking for an update ");
    if (!m_url.Valid()) {
        m_views.boxes.AppMessage("URL descriptors are not valid, Update cannot continue.");
        return false;
    }
    // Told before anything is fetched; the dialog then ends with nothing started.
    if (!HavePrivateFolder(m_settings.tempFolder, m_url.m_productName, m_views.boxes)) {
        return false;
    }
    if (m_cancel->IsCancelled()) {
        return false;
    }
    CWorkerThread::Join(m_worker); // a check that has ended
    m_progress = std::make_shared<CProgressRelay>(m_views.gui, progress);
    m_workerLife.Renew();
    m_worker = CWorkerThread::Start(m_cancel, [this, worker = m_workerLife.Watch(), relay = m_progress] {
        // CRetrieval keeps a reference to the job, which therefore has to be a named object that
        // outlives Run.
        const RetrievalJob job {m_requests,         m_workerViews,
                                m_workerViews,      *relay,
                                m_ports.installer,  m_ports.launcher,
                                m_ports.fileOutput, m_ports.fileSystem,
                                m_ports.store,      m_utility,
                                *m_cancel,          m_url,
                                m_programVersion,   m_check.RemoteVersion(),
                                m_runningVersion,   m_settings};
        const UpdateResult result = CRetrieval(job).Run();
        m_result = result;
        // After a cancel the dialog has ended already.
        if (result != UpdateResult::Cancelled) {
            // The worker's own share keeps the relay alive even after DetachProgressView has let
            // go of it.
            relay->Close();
        }
        Finish(worker, nullptr);
    });
    return true;
}

void CInternetUpdate::DetachProgressView()
{
    if (m_progress) {
        // Cut from the view before it is released, as the worker may go on calling the relay.
        m_progress->Detach();
        m_progress.reset();
    }
}

} // namespace velquist
