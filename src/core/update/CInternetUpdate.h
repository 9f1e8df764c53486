#pragma once

#include "CProxyAuthenticate.h"
#include "ports/IFileOutput.h"
#include "settings/Version.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquist {

class IFileInstaller;
class IHttpRequest;
class INetworkState;
class IProgramLauncher;
class IProgressView;
struct HttpRequestOptions;

// What the retrieval needs besides the engine's requests; the main window gives it before the progress
// dialog opens.
struct RetrievalServices {
    IFileInstaller* files = nullptr; // tells whether the program's folder can take the new build
    IProgramLauncher* launcher = nullptr; // starts the downloaded copy
    std::string tempFolder; // the private temporary folder, ending in "/"
    std::string programPath; // the running program
    std::string publicKey; // the minisign public key that releases are signed with
};

// How the last DownloadFile ended. The retrieval decides on this, not on the byte count alone: an empty
// file of an unannounced size returns 0 bytes, which equals an expected size of 0.
enum class DownloadVerdict {
    Complete, // a success status and exactly the expected number of bytes (returns that number)
    Cancelled, // the cancel flag stopped it (returns -1)
    NotFound, // the server answered with a status other than 2xx (returns -1; nothing written)
    SizeNotAsExpected, // no or a zero expected size, another Content-Length, a short or a longer body
                       // (returns the bytes written)
    CannotStart, // the request could not be sent, or the credentials prompt was cancelled (returns 0)
    FileError, // the target file could not be created or written; already reported (returns 0)
};

// The update engine: URL descriptors, the three HTTP requests of the update and the state of the progress
// dialog that drives the download. The progress dialog itself is a window of the GUI layer
// (CUpdateProgressDlg) that shows this engine's state through an IProgressView:
//   CUpdateProgressDlg dialog(engine, mainWindow);
//   engine.SetProgressView(dialog.View());
//   dialog.SetInitHandler(...);   // the opening steps; they start the worker last
//   dialog.DoModal();             // then read m_result
// The worker calls DownloadFile, decides on LastDownloadVerdict(), asks through UpdateDialogs() (any thread),
// writes m_result and ends with ProgressView()->Close(), which frees the transfer buffer and ends the dialog.
class CInternetUpdate {
public:
    static constexpr int kTransferBufferSize = 2048;
    // The largest file accepted, far above any real build.
    static constexpr long long kMaxDownloadSize = 1LL << 30;

    CInternetUpdate();
    CInternetUpdate(const CInternetUpdate&) = delete;
    CInternetUpdate& operator=(const CInternetUpdate&) = delete;
    // Cancels a retrieval still running and waits for its worker.
    ~CInternetUpdate();

    // Where the update lives: the server is VELQUIST_UPDATE_HOST from the environment (host or host:port),
    // else the build's; versionText is the program's version integer in decimal. Names "Velquist" as the
    // profile section of the save-path chooser.
    void SetUrlDescriptors(const std::string& versionText);

    // Fetches the version file and, when it announces a newer build, asks the user. 1 when the user wants
    // it downloaded, else 0. Blocks; runs on the GUI thread.
    int CheckForUpdate();

    // The opening steps of the progress dialog, on the GUI thread: the descriptor check, the size probe, the
    // transfer buffer, then the worker. False (after telling the user why) ends the dialog; nothing then runs.
    bool OnInitDialog();

    void SetRetrievalServices(RetrievalServices services) { m_services = std::move(services); }
    // Asked before the version request; without one the system counts as connected.
    void SetNetworkState(INetworkState* state) { m_pNetworkState = state; }

    // The worker's work, from the download to the hand-over; ends by closing the progress dialog unless it was
    // cancelled. Returns the worker's exit code: 1 after a failed retrieval, else 0.
    int RetrieveUpdate();

    // Waits up to timeout for the worker to end; true when no worker runs any more.
    bool WaitForWorker(std::chrono::milliseconds timeout);
    // True when the worker, not the user's Cancel, ended the progress dialog.
    bool WorkerClosedDialog() const { return m_workerClosedDialog.load(); }

    // The version request: fetches /dir/file from host into buffer (kVersionBufferSize bytes, zero-filled
    // first). True when it holds what arrived; false when nothing usable came (no response, a status other
    // than 2xx, an empty file, credentials prompt cancelled). Blocks; runs on the GUI thread.
    bool FetchVersionText(const std::string& dir, const std::string& file, const std::string& host, char* buffer);

    // The size probe of dir/file on host (an HTTP/1.0 GET abandoned after the headers): the Content-Length;
    // 0 when the header is missing or the credentials prompt was cancelled; -1 when no response arrived or
    // the length is above kMaxDownloadSize (LastErrorText() then says why). Blocks; runs on the GUI thread.
    int QueryRemoteSize(const std::string& file, const std::string& host, const std::string& dir);

    // The download of /dir/file (dir begins with its own slash) from host into targetPath, reading up to
    // bufferSize bytes at a time into buffer and showing progress through the view. Returns the bytes written,
    // -1 when cancelled or when the server refused the file, 0 when it could not start or after a reported
    // problem; LastDownloadVerdict() tells which. Runs on the retrieval worker thread.
    int DownloadFile(const std::string& targetPath, const std::string& host, const std::string& dir,
                     const std::string& file, char* buffer, int bufferSize, int expectedSize);

    DownloadVerdict LastDownloadVerdict() const { return m_downloadVerdict; }
    // The file of the last Complete download, still open: the bytes that were counted are the bytes to check
    // and use. Null after any other outcome.
    std::unique_ptr<IOutputFile> TakeDownloadedFile() { return std::move(m_downloadedFile); }
    // Why the last request failed to get a response, in words for the user (the stand-in for the system's
    // message of the last error).
    std::string LastErrorText() const;

    // The progress dialog showing this engine. Set on the GUI thread before the worker starts and left alone
    // while it runs; the view may outlive its window (calls then do nothing).
    void SetProgressView(std::shared_ptr<IProgressView> view) { m_progressView = std::move(view); }
    IProgressView* ProgressView() const { return m_progressView.get(); }
    // The status line's text as last set.
    std::string StatusText() const;
    void SetStatusText(const std::string& text);

    // The transfer buffer: allocated when the progress dialog opens, freed once the download is over.
    bool AllocateTransferBuffer();
    void FreeTransferBuffer();

    // The cancel command of the progress dialog; read by the download once per chunk (and by a read that
    // waits for data). Never reset.
    void RequestCancel() { m_cancelRequested.store(1); }
    bool CancelRequested() const { return m_cancelRequested.load() != 0; }

    // URL descriptors and the client name, set by the update check.
    int m_programVersion = 0;
    std::string m_versionHost;
    std::string m_versionDir;
    std::string m_versionFile;
    std::string m_downloadHost;
    std::string m_downloadDir;
    std::string m_updateFile;
    std::string m_productName;
    CProxyAuthenticate m_proxyAuth;
    // Outcome for the main window: 0 nothing to report or saved, 1 installer started, 2 nothing saved,
    // -1 retrieval failed. Written by the worker before it closes the progress dialog.
    std::atomic<int> m_result {0};
    std::string m_remoteVersionText;
    int m_remoteVersion = 0; // the number in the version file, which the signed version must make
    FileVersion m_runningVersion = ProgramFileVersion(); // what the signed version must be newer than
    char* m_transferBuffer = nullptr;
    int m_bufferSize = 0;
    int m_expectedSize = 0;
    std::atomic<int> m_cancelRequested {0};
    int m_credentialsSent = 0;

private:
    friend int UpdateThreadProc(CInternetUpdate* engine);
    void StartWorker();
    void EndWorker(); // on the worker thread, as its last step
    void CloseProgressDialog(int result);
    bool FetchSignature(std::string& text);
    bool HavePrivateFolder(); // tells the user when there is none

    enum class OpenOutcome { Sent, Failed, CredentialsCancelled };
    OpenOutcome OpenAndSend(const std::string& host, const HttpRequestOptions& options,
                            std::unique_ptr<IHttpRequest>& request);
    void SetProgressPos(int position);

    std::vector<char> m_transferStorage;
    std::shared_ptr<IProgressView> m_progressView;
    DownloadVerdict m_downloadVerdict = DownloadVerdict::CannotStart;
    std::unique_ptr<IOutputFile> m_downloadedFile;
    mutable std::mutex m_mutex; // guards m_statusText and m_lastErrorText, shared by the GUI and the worker
    std::string m_statusText;
    std::string m_lastErrorText;

    RetrievalServices m_services;
    INetworkState* m_pNetworkState = nullptr;
    std::thread m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerEnded;
    bool m_workerRunning = false; // guarded by m_workerMutex
    std::atomic<bool> m_workerClosedDialog {false};
};

// The worker thread's entry: 1 at once without an engine, else the engine's RetrieveUpdate.
int UpdateThreadProc(CInternetUpdate* engine);

} // namespace velquist
