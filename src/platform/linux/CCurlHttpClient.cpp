/*
 * Runs one HTTP transfer per request object on the caller's own thread, with no worker behind it.
 * OpenRequest checks the options, loads libcurl and configures the handles; Send drives the
 * transfer until the final response headers are in; Read drives it further whenever its buffer is
 * empty. Both go through Drive, inside which libcurl calls OnHeader and OnBody, and these leave
 * their findings in the members that the loops test. Send must come before Read, and may be called
 * again to repeat the request.
 */
#include "CCurlHttpClient.h"

#include "platform/linux/CurlLibrary.h"
#include "platform/linux/ProxyChoice.h"
#include "update/HttpTexts.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

namespace velquist {

namespace {

// Unread body bytes above which the transfer is paused until the reader catches up.
constexpr std::size_t kPauseThreshold = 64 * 1024;
constexpr long kReceiveBufferSize = 64 * 1024;
// The longest single wait for the socket, and so roughly how late an abort or a passed deadline is
// noticed while idle.
constexpr int kPollMilliseconds = 100;

class CCurlRequest final : public IHttpRequest {
public:
    CCurlRequest(std::shared_ptr<const CurlApi> curl, const CCurlHttpClient::Settings& settings,
                 const HttpRequestOptions& options)
        : m_curl(std::move(curl)), m_abortFlag(options.abortFlag), m_maxBodySize(settings.maxBodySize)
    {
        // If either handle is missing, m_ok stays false and OpenRequest drops the object; the
        // destructor copes with the half that exists.
        m_multi = m_curl->multi_init();
        m_easy = m_curl->easy_init();
        if (m_multi == nullptr || m_easy == nullptr) {
            return;
        }
        const std::string url = "http://" + options.host + options.objectName;
        m_curl->easy_setopt(m_easy, CURLOPT_URL, url.c_str());
        m_curl->easy_setopt(m_easy, CURLOPT_PATH_AS_IS, 1L);
        m_curl->easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http");
        // Redirects are held to plain HTTP too, so one that leads to https ends the transfer with
        // an error.
        m_curl->easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
        m_curl->easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
        m_curl->easy_setopt(m_easy, CURLOPT_MAXREDIRS, static_cast<long>(settings.maxRedirects));
        m_curl->easy_setopt(m_easy, CURLOPT_USERAGENT, options.userAgent.c_str());
        m_curl->easy_setopt(m_easy, CURLOPT_HTTP_VERSION,
                            options.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process
        // and not just this thread.
        m_curl->easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        m_curl->easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
        m_curl->easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        m_curl->easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds);
        // This acts on the length a server announces; OnBody counts what really arrives, for
        // bodies sent without one.
        m_curl->easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBodySize));
        m_curl->easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        m_curl->easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
        m_curl->easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        // An empty proxy turns libcurl's own reading of the environment off: the choice made here is the one used.
        m_proxy = ChooseProxy(settings.proxy, options.host);
        m_curl->easy_setopt(m_easy, CURLOPT_PROXY, m_proxy.url.c_str());
        m_curl->easy_setopt(m_easy, CURLOPT_NOPROXY, "");
        if (options.reload) {
            m_headers = m_curl->slist_append(m_headers, "Cache-Control: no-cache");
            m_headers = m_curl->slist_append(m_headers, "Pragma: no-cache");
            // Unlike strings, the header list is not copied, so m_headers has to live as long as
            // the easy handle uses it.
            m_curl->easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        }
        m_curl->easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CCurlRequest::OnHeader);
        m_curl->easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
        m_curl->easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CCurlRequest::OnBody);
        m_curl->easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
        m_ok = true;
    }

    // libcurl holds this object's address and that of m_errorBuffer, so the object must stay where
    // it was built. Deleting the copies rules out moves as well.
    CCurlRequest(const CCurlRequest&) = delete;
    CCurlRequest& operator=(const CCurlRequest&) = delete;

    ~CCurlRequest() override
    {
        // The easy handle leaves the multi handle before either is cleaned up, and the header list
        // is freed after its user is gone.
        if (m_added) {
            m_curl->multi_remove_handle(m_multi, m_easy);
        }
        if (m_easy != nullptr) {
            m_curl->easy_cleanup(m_easy);
        }
        if (m_multi != nullptr) {
            m_curl->multi_cleanup(m_multi);
        }
        m_curl->slist_free_all(m_headers);
    }

    bool Ok() const { return m_ok; }

    // True means that a response arrived, whatever its status: a 404 or 407 is still true, and the
    // caller looks at StatusCode().
    bool Send() override
    {
        // A handle can't be added while it still belongs to a multi handle. Taking it out first
        // lets a second Send start afresh, for instance after SetProxyCredentials; the deadline
        // and the credentials are kept.
        if (m_added) {
            m_curl->multi_remove_handle(m_multi, m_easy);
            m_added = false;
        }
        m_pending.clear();
        m_readPos = 0;
        m_paused = false;
        m_done = false;
        m_result = CURLE_OK;
        m_headersDone = false;
        m_bodyTooLarge = false;
        m_bodyReceived = 0;
        m_status = 0;
        m_contentLength = -1;
        m_errorBuffer[0] = '\0';
        if (m_curl->multi_add_handle(m_multi, m_easy) != CURLM_OK) {
            m_error = "The request could not be started.";
            return false;
        }
        m_added = true;
        m_reading = false;
        while (!m_headersDone && !m_done) {
            if (Aborted()) {
                m_error = kHttpCancelledText;
                return false;
            }
            if (PastDeadline()) {
                m_error = kHttpTooLateText;
                return false;
            }
            Drive();
        }
        // An error that comes after complete headers is not reported here: Read returns the bytes
        // already received and then fails.
        if (!m_headersDone && m_result != CURLE_OK) {
            m_error = DescribeFailure();
            return false;
        }
        long status = 0;
        m_curl->easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        m_status = static_cast<int>(status);
        curl_off_t length = -1;
        m_curl->easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        m_contentLength = static_cast<long long>(length);
        if (m_status == 0) {
            m_error = DescribeFailure();
            return false;
        }
        return true;
    }

    // One point in time for Send and Read together, not a span for each call.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) override { m_deadline = deadline; }

    int StatusCode() const override { return m_status; }
    long long ContentLength() const override { return m_contentLength; }

    std::string ProxyName() const override { return m_proxy.name; }

    // Takes part in the next Send; a response already received does not change.
    void SetProxyCredentials(const std::string& username, const std::string& password) override
    {
        m_curl->easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, username.c_str());
        m_curl->easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, password.c_str());
    }

    // Returns the number of bytes copied, 0 at the end of the body, or -1 on failure or before a
    // Send.
    long Read(char* buffer, std::size_t size) override
    {
        if (!m_added || size == 0) {
            return m_added ? 0 : -1;
        }
        m_reading = true;
        // Unread bytes are handed out first, so an abort, a deadline or a transfer error shows
        // only once the buffer is empty.
        while (m_readPos == m_pending.size()) {
            m_pending.clear();
            m_readPos = 0;
            if (m_paused) {
                // Cleared before the call, because OnBody may run inside easy_pause and set it
                // again; clearing it afterwards would lose that pause and stall the transfer.
                m_paused = false;
                m_curl->easy_pause(m_easy, CURLPAUSE_CONT); // may deliver the held data at once
                continue;
            }
            if (m_done) {
                if (m_result != CURLE_OK) {
                    m_error = DescribeFailure();
                    return -1;
                }
                return 0;
            }
            if (Aborted()) {
                m_error = kHttpCancelledText;
                return -1;
            }
            if (PastDeadline()) {
                m_error = kHttpTooLateText;
                return -1;
            }
            Drive();
        }
        // With 1000 bytes pending and a size of 400, three calls return 400, 400 and 200; the next
        // one drives the transfer again.
        const std::size_t n = std::min(size, m_pending.size() - m_readPos);
        std::memcpy(buffer, m_pending.data() + m_readPos, n);
        m_readPos += n;
        return static_cast<long>(n);
    }

    std::string ErrorText() const override { return m_error; }

private:
    bool Aborted() const { return m_abortFlag != nullptr && m_abortFlag->load() != 0; }
    bool PastDeadline() const { return std::chrono::steady_clock::now() >= m_deadline; }

    // One step of the transfer: performs what is ready, else waits a little for the socket.
    void Drive()
    {
        int running = 0;
        m_curl->multi_perform(m_multi, &running);
        static_cast<void>(running);
        int left = 0;
        while (CURLMsg* message = m_curl->multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                m_done = true;
                m_result = message->data.result;
            }
        }
        const bool waitingForHeaders = !m_reading && !m_headersDone;
        const bool waitingForBody = m_reading && m_readPos == m_pending.size() && !m_paused;
        // multi_perform may just have delivered what the caller wants, so the wait is skipped
        // then; otherwise finished headers could sit for up to 100 ms.
        if (!m_done && (waitingForHeaders || waitingForBody)) {
            m_curl->multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }

    std::string DescribeFailure() const
    {
        // Tested first, since stopping from OnBody makes libcurl report only a general write
        // error.
        if (m_bodyTooLarge) {
            return kHttpTooLargeText;
        }
        if (m_errorBuffer[0] != '\0') {
            return m_errorBuffer;
        }
        return m_curl->easy_strerror(m_result);
    }

    // libcurl calls this once per header line, for every response in a redirect chain. Returning
    // anything but the full length would abort the transfer.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* request = static_cast<CCurlRequest*>(self);
        const std::size_t length = size * count;
        const std::string_view line(data, length);
        // A status line opens a new block, so a Location seen in an earlier response no longer
        // counts.
        if (line.rfind("HTTP/", 0) == 0) {
            request->m_sawLocation = false;
        } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
            request->m_sawLocation = true;
        } else if (line == "\r\n" || line == "\n") {
            // End of a header block: the final one unless it is informational or a redirect curl follows.
            long status = 0;
            request->m_curl->easy_getinfo(request->m_easy, CURLINFO_RESPONSE_CODE, &status);
            const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            // A 302 with Location followed by a 200 finishes at the 200; a 302 without Location is
            // itself final, and a 100 is passed over.
            if (status >= 200 && !(redirect && request->m_sawLocation)) {
                request->m_headersDone = true;
            }
        }
        return length;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto* request = static_cast<CCurlRequest*>(self);
        const std::size_t length = size * count;
        // Tested before counting, because libcurl delivers a refused chunk again after the pause
        // and it would count twice. With 65535 bytes unread a chunk is still taken whole, so the
        // buffer can exceed the threshold by one chunk.
        if (request->m_pending.size() - request->m_readPos >= kPauseThreshold) {
            request->m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        request->m_bodyReceived += static_cast<long long>(length);
        // A body of exactly the maximum size passes; one byte more ends it.
        if (request->m_bodyReceived > request->m_maxBodySize) {
            request->m_bodyTooLarge = true;
            return 0; // ends the transfer with an error
        }
        if (request->m_readPos > 0 && request->m_readPos == request->m_pending.size()) {
            request->m_pending.clear();
            request->m_readPos = 0;
        }
        request->m_pending.insert(request->m_pending.end(), data, data + length);
        return length;
    }

    std::shared_ptr<const CurlApi> m_curl; // declared first: the library outlives the handles
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    // Not owned; may be null, and must otherwise outlive the request.
    const std::atomic<int>* m_abortFlag;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    long long m_maxBodySize;
    ProxyChoice m_proxy;
    bool m_ok = false;
    bool m_added = false;
    // Tells Drive what to wait for: headers while false, body bytes once Read has been called.
    bool m_reading = false;
    bool m_paused = false;
    bool m_done = false;
    bool m_headersDone = false;
    bool m_sawLocation = false;
    bool m_bodyTooLarge = false;
    CURLcode m_result = CURLE_OK;
    long long m_bodyReceived = 0;
    int m_status = 0;
    long long m_contentLength = -1;
    std::vector<char> m_pending;
    // Bytes of m_pending before this index have been read; equal to its size means that nothing is
    // left.
    std::size_t m_readPos = 0;
    std::string m_error;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace

CCurlHttpClient::CCurlHttpClient() : CCurlHttpClient(Settings {}) { }

CCurlHttpClient::CCurlHttpClient(Settings settings) : m_settings(std::move(settings)) { }

// Nothing is sent yet. On failure the result is null and the reason goes to errorText, which may
// itself be null.
std::unique_ptr<IHttpRequest> CCurlHttpClient::OpenRequest(const HttpRequestOptions& options, std::string* errorText)
{
    auto fail = [errorText](const char* why) -> std::unique_ptr<IHttpRequest> {
        if (errorText != nullptr) {
            *errorText = why;
        }
        return nullptr;
    };
    if (const std::string why = CheckHttpRequest(options); !why.empty()) {
        return fail(why.c_str());
    }
    std::string loadError;
    std::shared_ptr<const CurlApi> curl = LoadCurl(&loadError);
    if (!curl) {
        if (errorText != nullptr) {
            *errorText = loadError;
        }
        return nullptr;
    }
    auto request = std::make_unique<CCurlRequest>(std::move(curl), m_settings, options);
    // The constructor reports a failed handle through Ok(), so it is checked before the request is
    // handed out.
    if (!request->Ok()) {
        return fail("The HTTP client could not be initialised.");
    }
    return request;
}

} // namespace velquist
