#pragma once

#include "VelquistConfig.h"
#include "ports/IFileOutput.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace velquist {

class CProxyAuthenticate;
class IFileOutput;
class IHttpClient;
class IHttpRequest;
class IMessageBox;
class IRetrievalProgress;
struct HttpRequestOptions;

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

// The three HTTP requests of the update (version file, size probe, download) and their credential loop:
// a proxy's 407 is answered with the pair stored for that proxy, then with what the user types.
// One thread at a time uses an instance; it keeps whether credentials were just sent from one request to
// the next.
class CUpdateRequests {
public:
    static constexpr int kTransferBufferSize = 2048;
    // The largest file accepted, a few times a real build (a build setting): a download never fills the disk
    // or, where the private folder is in memory, the memory.
    static constexpr long long kMaxDownloadSize = config::kMaxDownloadSize;

    // boxes: where "credentials request cancelled" and file errors are told (any thread may call it).
    CUpdateRequests(IHttpClient& http, IFileOutput& output, CProxyAuthenticate& proxyAuth, IMessageBox& boxes);

    // The client name of every request.
    void SetProductName(std::string name) { m_productName = std::move(name); }
    // A flag that, once nonzero, ends a request that waits for the server (and a download at its next chunk).
    void SetCancelFlag(const std::atomic<int>* flag) { m_cancelFlag = flag; }
    // The moment by which the version request and the size probe must be over; time spent in the
    // credentials prompt is added to it.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }

    // The version request: fetches /dir/file from host into buffer (kVersionBufferSize bytes, zero-filled
    // first). True when it holds what arrived; false when nothing usable came (no response, a status other
    // than 2xx, an empty file, credentials prompt cancelled, the deadline).
    bool FetchVersionText(const std::string& dir, const std::string& file, const std::string& host, char* buffer);

    // The size probe of dir/file on host (an HTTP/1.0 GET abandoned after the headers): the Content-Length;
    // 0 when the header is missing, the credentials prompt was cancelled or the proxy refused three pairs; -1 when no
    // response arrived in time or the length is above kMaxDownloadSize (LastErrorText() then says why).
    int QueryRemoteSize(const std::string& file, const std::string& host, const std::string& dir);

    // The download of /dir/file (dir begins with its own slash) from host into targetPath, reading up to
    // bufferSize bytes at a time into buffer and showing progress on view. Returns the bytes written, -1 when
    // cancelled or when the server refused the file, 0 when it could not start or after a reported problem;
    // LastDownloadVerdict() tells which. No deadline: a stalled transfer ends by the client's stall time-out.
    int DownloadFile(const std::string& targetPath, const std::string& host, const std::string& dir,
                     const std::string& file, char* buffer, int bufferSize, int expectedSize, IRetrievalProgress& view);

    DownloadVerdict LastDownloadVerdict() const { return m_downloadVerdict; }
    // The file of the last Complete download, still open: the bytes that were counted are the bytes to check
    // and use. Null after any other outcome.
    std::unique_ptr<IOutputFile> TakeDownloadedFile() { return std::move(m_downloadedFile); }
    // Why the last request failed to get a response, in words for the user.
    const std::string& LastErrorText() const { return m_lastErrorText; }
    // True between a send with credentials and the next answer (a failed resend leaves it set).
    bool CredentialsSent() const { return m_credentialsSent != 0; }

private:
    enum class OpenOutcome { Sent, Failed, CredentialsCancelled };
    OpenOutcome OpenAndSend(const std::string& host, HttpRequestOptions options, bool timed,
                            std::unique_ptr<IHttpRequest>& request);
    bool CancelRequested() const { return m_cancelFlag != nullptr && m_cancelFlag->load() != 0; }
    void SetStatus(IRetrievalProgress& view, const std::string& text);

    IHttpClient& m_http;
    IFileOutput& m_output;
    CProxyAuthenticate& m_proxyAuth;
    IMessageBox& m_boxes;
    std::string m_productName;
    const std::atomic<int>* m_cancelFlag = nullptr;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    int m_credentialsSent = 0;
    DownloadVerdict m_downloadVerdict = DownloadVerdict::CannotStart;
    std::unique_ptr<IOutputFile> m_downloadedFile;
    std::string m_lastErrorText;
    std::string m_statusText;
};

} // namespace velquist
