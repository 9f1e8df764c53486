// The three HTTP requests of the update engine and their credential loop.
#include "CUpdateRequests.h"

#include "CProxyAuthenticate.h"
#include "IRetrievalProgress.h"
#include "UpdateViews.h"
#include "VersionFile.h"
#include "base/Texts.h"
#include "ports/IFileOutput.h"
#include "ports/IHttpClient.h"
#include "views/IMessageBox.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace velquist {

namespace {

bool IsSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Pairs that the proxy may refuse in one request before the user is no longer asked.
constexpr int kMaxRefusedRounds = 3;

} // namespace

CUpdateRequests::CUpdateRequests(IHttpClient& http, IFileOutput& output, CProxyAuthenticate& proxyAuth,
                                 IMessageBox& boxes)
    : m_http(http), m_output(output), m_proxyAuth(proxyAuth), m_boxes(boxes)
{
}

// Passes text on only when it differs from the last one, so small reads send no repeats: totals of
// 3000 and 3050 bytes both read as 2KB.
void CUpdateRequests::SetStatus(IRetrievalProgress& view, const std::string& text)
{
    if (text != m_statusText) {
        m_statusText = text;
        view.SetStatusText(text);
    }
}

// Sends one request and answers proxy refusals until another response comes, a send fails or the
// credentials run out. Sent means only that a response arrived, with any status: a 404 or a
// server's 401 counts too, so callers that read the body test the status themselves. On the other
// two outcomes request is null.
CUpdateRequests::OpenOutcome CUpdateRequests::OpenAndSend(const std::string& host, HttpRequestOptions options,
                                                          bool timed, std::unique_ptr<IHttpRequest>& request)
{
    // The text is copied before the reset, because why may refer to a string inside the request.
    auto fail = [this, &request](const std::string& why) {
        m_lastErrorText = why;
        request.reset();
        return OpenOutcome::Failed;
    };
    options.host = host;
    options.userAgent = m_productName;
    options.abortFlag = m_cancelFlag;
    std::string error;
    request = m_http.OpenRequest(options, &error);
    if (!request) {
        return fail(error);
    }
    if (timed) {
        request->SetDeadline(m_deadline);
    }
    if (!request->Send()) {
        return fail(request->ErrorText());
    }
    // Only a proxy's 407 is answered, and only with the pair of that proxy: a server's 401 gets nothing.
    int refusedRounds = 0;
    while (request->StatusCode() == 407 && !request->ProxyName().empty()) {
        const std::string proxy = request->ProxyName();
        // Only a 407 that follows a sent pair counts as a refusal. Starting without credentials,
        // the first 407 merely prompts, the next two bring the count to 1 and 2 and prompt again,
        // and the fourth makes it 3 and gives up.
        if (m_credentialsSent == 1 && ++refusedRounds == kMaxRefusedRounds) {
            m_proxyAuth.ForgetStoredPair();
            m_credentialsSent = 0;
            m_boxes.Show(std::string(Text(TextId::UpdateProxyRefusedTooOften)), std::string(), MbButtons::Ok,
                         MbIcon::Error);
            request.reset();
            return OpenOutcome::CredentialsCancelled;
        }
        // The user's time in the prompt does not count against the deadline.
        const auto asked = std::chrono::steady_clock::now();
        int answer = 0;
        if (m_credentialsSent == 1) {
            answer = m_proxyAuth.GetProxyCredentials(true, proxy);
            m_credentialsSent = 0;
        } else {
            answer = m_proxyAuth.GetProxyCredentials(false, proxy);
        }
        // max() stands for no deadline, and adding to it would overflow. The extension is kept in
        // m_deadline, so later timed requests have it too.
        if (timed && m_deadline != std::chrono::steady_clock::time_point::max()) {
            m_deadline += std::chrono::steady_clock::now() - asked;
            request->SetDeadline(m_deadline);
        }
        // A prompt that cannot be shown ends the request too: sending again would only be refused again.
        if (answer == CProxyAuthenticate::kCancelled || answer == -1) {
            m_boxes.Show(std::string(Text(TextId::UpdateProxyCancelled)), std::string(), MbButtons::Ok, MbIcon::None);
            request.reset();
            return OpenOutcome::CredentialsCancelled;
        }
        request->SetProxyCredentials(m_proxyAuth.Username(), m_proxyAuth.Password());
        // Set before the send, so the next 407 is taken as a refusal of this pair. If the send
        // fails it stays set, and GetProxyCredentials gets true at the next request's first 407.
        m_credentialsSent = 1;
        if (!request->Send()) {
            return fail(request->ErrorText());
        }
    }
    m_credentialsSent = 0;
    return OpenOutcome::Sent;
}

bool CUpdateRequests::FetchVersionText(const std::string& dir, const std::string& file, const std::string& host,
                                       char* buffer)
{
    // The rest stays zero after a short answer, but a file that fills the buffer leaves no
    // terminating zero: readers need the size as a bound.
    std::memset(buffer, 0, kVersionBufferSize);
    HttpRequestOptions options;
    options.objectName = "/" + dir + "/" + file;
    options.reload = true;
    std::unique_ptr<IHttpRequest> request;
    if (OpenAndSend(host, options, true, request) != OpenOutcome::Sent) {
        return false;
    }
    // An error page is no version file, whatever it begins with.
    if (!IsSuccess(request->StatusCode())) {
        return false;
    }
    std::size_t received = 0;
    // One Read may bring only part of the file, so reading goes on until the buffer is full or
    // nothing more comes. A transfer that breaks off after some bytes still counts as received.
    while (received < kVersionBufferSize) {
        const long n = request->Read(buffer + received, kVersionBufferSize - received);
        if (n <= 0) {
            break;
        }
        received += static_cast<std::size_t>(n);
    }
    return received > 0;
}

int CUpdateRequests::QueryRemoteSize(const std::string& file, const std::string& host, const std::string& dir)
{
    HttpRequestOptions options;
    options.objectName = dir + "/" + file;
    options.http10 = true;
    std::unique_ptr<IHttpRequest> request;
    switch (OpenAndSend(host, options, true, request)) {
    case OpenOutcome::Failed:
        return -1;
    case OpenOutcome::CredentialsCancelled:
        return 0;
    case OpenOutcome::Sent:
        break;
    }
    const long long length = request->ContentLength();
    request.reset();
    if (length < 0) {
        return 0;
    }
    // The INT_MAX test protects the cast below, whatever limit the build sets.
    if (length > kMaxDownloadSize || length > INT_MAX) {
        m_lastErrorText = Text(TextId::UpdateTooLarge);
        return -1;
    }
    return static_cast<int>(length);
}

int CUpdateRequests::DownloadFile(const std::string& targetPath, const std::string& host, const std::string& dir,
                                  const std::string& file, char* buffer, int bufferSize, int expectedSize,
                                  IRetrievalProgress& view)
{
    // Holds for the early returns until a later step sets a more exact verdict.
    m_downloadVerdict = DownloadVerdict::CannotStart;
    SetStatus(view, std::string(Text(TextId::ProgressFound)));
    HttpRequestOptions options;
    options.objectName = "/" + dir + "/" + file;
    options.reload = true;
    std::unique_ptr<IHttpRequest> request;
    // Untimed: the deadline is neither set on the request nor moved by a prompt.
    if (OpenAndSend(host, options, false, request) != OpenOutcome::Sent || buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    if (!IsSuccess(request->StatusCode())) {
        m_downloadVerdict = DownloadVerdict::NotFound;
        return -1;
    }
    m_downloadedFile.reset();
    // Without an announced size, with one the response contradicts, or with one above any update, no byte count
    // can be trusted; nothing is written then.
    const long long announced = request->ContentLength();
    if (expectedSize <= 0 || expectedSize > kMaxDownloadSize || (announced >= 0 && announced != expectedSize)) {
        m_downloadVerdict = DownloadVerdict::SizeNotAsExpected;
        return 0;
    }
    std::unique_ptr<IOutputFile> output = m_output.Create(targetPath);
    if (!output) {
        m_boxes.AppMessage(std::string(Text(TextId::UpdateFileWriteError)));
        m_downloadVerdict = DownloadVerdict::FileError;
        return 0;
    }

    long long total = 0;
    char status[64] = {};
    while (true) {
        long n = request->Read(buffer, static_cast<std::size_t>(bufferSize));
        if (n < 0) {
            n = 0; // the transfer broke off: what arrived so far is the total
        }
        if (n > 0 && !output->Write(buffer, static_cast<std::size_t>(n))) {
            output->Close();
            m_boxes.AppMessage(std::string(Text(TextId::UpdateFileWriteError)));
            m_downloadVerdict = DownloadVerdict::FileError;
            return 0;
        }
        total += n;
        // Tested before the end-of-data check, because a cancel can itself make Read fail: the
        // resulting n of 0 would otherwise be judged as a short file.
        if (CancelRequested()) {
            output->Close();
            m_downloadVerdict = DownloadVerdict::Cancelled;
            return -1;
        }
        if (n == 0) {
            break;
        }
        std::snprintf(status, sizeof status, "%dKB of %dKB downloaded", static_cast<int>(total / 1024),
                      expectedSize / 1024);
        SetStatus(view, status);
        // The product is formed in long long, since 300000 bytes times 10000 already exceeds a
        // 32-bit int. For 2048 of 8192 bytes the position is 2500; a surplus is held at the end of
        // the range. The earlier size check keeps the divisor above 0.
        view.SetProgressPos(
            static_cast<int>(std::min<long long>(kProgressRange, total * kProgressRange / expectedSize)));
        // One read past the size is enough to prove a mismatch, and it limits the excess written
        // to bufferSize bytes.
        if (total > expectedSize) {
            break; // more than announced: the surplus is not read
        }
    }
    // Flushed before the verdict, so a write error that shows up late is not reported as Complete.
    if (!output->Flush()) {
        output->Close();
        m_boxes.AppMessage(std::string(Text(TextId::UpdateFileWriteError)));
        m_downloadVerdict = DownloadVerdict::FileError;
        return 0;
    }
    request.reset();
    if (total == expectedSize) {
        view.SetProgressPos(kProgressRange);
        m_downloadVerdict = DownloadVerdict::Complete;
        // Handed over still open, for TakeDownloadedFile. With any other size the output object is
        // released at the return instead.
        m_downloadedFile = std::move(output);
    } else {
        m_downloadVerdict = DownloadVerdict::SizeNotAsExpected;
    }
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

} // namespace velquist
