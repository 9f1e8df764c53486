#pragma once

#include "CGuiThreadViews.h"
#include "CProxyAuthenticate.h"
#include "CRetrieval.h"
#include "CUpdateCheck.h"
#include "CUpdateRequests.h"
#include "UpdateResult.h"
#include "UpdateViews.h"
#include "UrlDescriptors.h"
#include "base/Lifetime.h"
#include "settings/Version.h"
#include "threading/CCancellation.h"
#include "threading/CWorkerThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace velquist {

struct CServices;
class CUtilityClass;
class ICredentialProtector;
class IFileInstaller;
class IFileOutput;
class IFileSystem;
class IHttpClient;
class INetworkState;
class IProgramLauncher;
class IRegistryStore;

// The ports the web update uses.
struct UpdatePorts {
    IRegistryStore& store;
    IHttpClient& http;
    ICredentialProtector& credentials;
    IFileOutput& fileOutput;
    IFileInstaller& installer;
    IProgramLauncher& launcher;
    INetworkState& networkState;
    IFileSystem& fileSystem;

    static UpdatePorts From(const CServices& services);
};

// The update engine of the main window: the URL descriptors, the check and the progress dialog's retrieval.
// Every member function is called on the GUI thread and returns at once; the network work runs on one
// worker thread at a time, which the engine owns. Use:
//   SetUrlDescriptors(versionText);
//   BeginCheckForUpdate([](bool wanted) { ... });   // wanted: open the progress dialog
//   CUpdateProgress(engine).DoModal(view)           // the progress dialog: OnInitDialog(progress) when it
//                                                   // opens, OnCancel() for its Cancel, DetachProgressView()
//                                                   // when it has ended
//   Result()
// Destroying the engine (or Cancel) ends the worker promptly, whatever the server does.
class CInternetUpdate {
public:
    // utility: the one utility object, whose profile section SetUrlDescriptors names and the retrieval's
    // save-path chooser reads.
    CInternetUpdate(UpdatePorts ports, CUtilityClass& utility, UpdateViews views, RetrievalSettings settings);
    CInternetUpdate(const CInternetUpdate&) = delete;
    CInternetUpdate& operator=(const CInternetUpdate&) = delete;
    ~CInternetUpdate();

    // Where the update lives: the server is VELQUIST_UPDATE_HOST from the environment (host or host:port),
    // else the build's; versionText is the program's version integer in decimal. Names "Velquist" as the
    // profile section of the save-path chooser.
    void SetUrlDescriptors(const std::string& versionText);
    const UrlDescriptors& Descriptors() const { return m_url; }

    // Starts the check on the worker: the version file, the comparison and the question. done(true) runs
    // on the GUI thread when the user wants the new build; done(false) after any other end. Nothing runs
    // after a cancel.
    void BeginCheckForUpdate(std::function<void(bool wanted)> done);
    // True while a worker runs (until its end has reached the GUI thread).
    bool Busy() const { return m_worker != nullptr; }

    // The opening of the progress dialog: the descriptor check (false, after telling the user, ends the
    // dialog with nothing started), the status line, then the worker, which probes the size, downloads,
    // hands over and ends with progress.Close(). progress is called on the GUI thread only.
    bool OnInitDialog(IRetrievalProgress& progress);
    // The progress dialog's Cancel, Escape or close box: the retrieval ends at once without a word.
    void OnCancel() { m_cancel->Cancel(); }
    // The progress dialog is going: nothing more reaches its view.
    void DetachProgressView();

    // Ends any work now and waits for the worker (the program is closing).
    void Cancel();
    bool CancelRequested() const { return m_cancel->IsCancelled(); }

    // How the progress dialog's run ended; m_result's number is ResultCode(Result()).
    UpdateResult Result() const { return m_result.load(); }
    int RemoteVersion() const { return m_check.RemoteVersion(); }
    const std::string& RemoteVersionText() const { return m_check.RemoteVersionText(); }

    // The check itself, on the calling thread: 1 when the user wants the new build downloaded, else 0.
    int CheckForUpdate();

private:
    // The worker's last act: lets go of the worker (unless a newer one has started) and runs onGuiThread, on
    // the GUI thread while the engine lives.
    void Finish(CLifetime::CWatch worker, std::function<void()> onGuiThread);

    UpdatePorts m_ports;
    CUtilityClass& m_utility;
    UpdateViews m_views;
    RetrievalSettings m_settings;
    std::shared_ptr<CCancellation> m_cancel;
    CGuiThreadViews m_workerViews;
    CProxyAuthenticate m_proxyAuth;
    CUpdateRequests m_requests;
    CUpdateCheck m_check;
    UrlDescriptors m_url;
    int m_programVersion = 0;
    FileVersion m_runningVersion = ProgramFileVersion(); // what the signed version must be newer than
    std::atomic<UpdateResult> m_result {UpdateResult::NothingToReport}; // written by the worker before it closes
                                                                        // the dialog
    std::shared_ptr<CProgressRelay> m_progress;
    CWorkerThread::Handle m_worker;
    CLifetime m_workerLife; // renewed for each worker: which worker a posted end belongs to
    CLifetime m_life; // tasks posted by the worker run only while the engine lives
};

} // namespace velquist
