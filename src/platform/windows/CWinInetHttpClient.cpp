#include "CWinInetHttpClient.h"

#include "WinText.h"
#include "base/Base64.h"
#include "update/HttpTexts.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <wininet.h>

namespace velquist {

namespace {

// Splits "host", "host:port", "[v6]" or "[v6]:port"; false when the port is not a number from 1 to 65535.
bool SplitHost(const std::string& hostPort, std::string& host, INTERNET_PORT& port)
{
    port = INTERNET_DEFAULT_HTTP_PORT;
    std::string portText;
    if (hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            return false;
        }
        host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') {
                return false;
            }
            portText = hostPort.substr(close + 2);
        }
    } else {
        const std::size_t colon = hostPort.find(':');
        host = hostPort.substr(0, colon);
        if (colon != std::string::npos) {
            portText = hostPort.substr(colon + 1);
        }
    }
    if (host.empty()) {
        return false;
    }
    if (!portText.empty() || hostPort.back() == ':') {
        if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        const long value = std::strtol(portText.c_str(), nullptr, 10);
        if (value < 1 || value > 65535) {
            return false;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    return true;
}

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// WinINet's bypass patterns: '*' stands for any run of characters; "<local>" for a name without a dot.
bool MatchesPattern(const std::wstring& pattern, const std::wstring& host)
{
    if (pattern == L"<local>") {
        return host.find(L'.') == std::wstring::npos;
    }
    std::size_t p = 0;
    std::size_t h = 0;
    std::size_t star = std::wstring::npos;
    std::size_t resume = 0;
    while (h < host.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = h;
        } else if (p < pattern.size() && pattern[p] == host[h]) {
            ++p;
            ++h;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            h = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<std::wstring> SplitList(const std::wstring& list)
{
    std::vector<std::wstring> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find_first_of(L"; ", at), list.size());
        if (end > at) {
            entries.push_back(list.substr(at, end - at));
        }
        at = end + 1;
    }
    return entries;
}

// The proxy WinINet takes for http:// to host under the session's settings, as host:port (port 80 when the
// setting names none); empty when it goes direct or the proxy is found only at run time (automatic
// discovery, a script), which this cannot know.
std::string SessionProxyFor(HINTERNET internet, const std::string& host)
{
    DWORD size = 0;
    ::InternetQueryOptionW(internet, INTERNET_OPTION_PROXY, nullptr, &size);
    if (size < sizeof(INTERNET_PROXY_INFO)) {
        return {};
    }
    std::vector<unsigned char> buffer(size + sizeof(wchar_t));
    if (!::InternetQueryOptionW(internet, INTERNET_OPTION_PROXY, buffer.data(), &size)) {
        return {};
    }
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.data());
    if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || info->lpszProxy == nullptr) {
        return {};
    }
    const std::wstring name = Lower(Widen(host));
    if (info->lpszProxyBypass != nullptr) {
        for (const std::wstring& pattern : SplitList(Lower(reinterpret_cast<const wchar_t*>(info->lpszProxyBypass)))) {
            if (MatchesPattern(pattern, name)) {
                return {};
            }
        }
    }
    std::wstring chosen;
    for (const std::wstring& entry : SplitList(reinterpret_cast<const wchar_t*>(info->lpszProxy))) {
        const std::size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) {
            chosen = chosen.empty() ? entry : chosen;
        } else if (Lower(entry.substr(0, equals)) == L"http") {
            chosen = entry.substr(equals + 1);
            break;
        }
    }
    const std::size_t scheme = chosen.find(L"://");
    if (scheme != std::wstring::npos) {
        chosen.erase(0, scheme + 3);
    }
    chosen = Lower(chosen.substr(0, chosen.find(L'/')));
    if (chosen.empty()) {
        return {};
    }
    const bool hasPort = chosen.back() != L']' && chosen.find(L':', chosen.rfind(L']') + 1) != std::wstring::npos;
    return Narrow(hasPort ? chosen : chosen + L":80");
}

class CInternetHandle {
public:
    CInternetHandle() = default;
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    ~CInternetHandle() { Close(); }
    void Reset(HINTERNET handle)
    {
        Close();
        m_handle = handle;
    }
    HINTERNET Get() const { return m_handle; }
    void Close()
    {
        if (m_handle != nullptr) {
            ::InternetCloseHandle(m_handle);
            m_handle = nullptr;
        }
    }

private:
    HINTERNET m_handle = nullptr;
};

// Set on the session and again on the request: not every WinINet hands the session's values down.
void SetTimeouts(HINTERNET handle, const CWinInetHttpClient::Settings& settings)
{
    DWORD connectTimeout = settings.connectTimeoutMs;
    DWORD receiveTimeout = settings.receiveTimeoutMs;
    ::InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout, sizeof connectTimeout);
    ::InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
    ::InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
    ::InternetSetOptionW(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
}

// One blocking WinINet call, run on a thread of its own so that its caller can leave it at once. WinINet waits
// for whole headers however slowly they come (its time-outs are per receive), and closing the handle does not
// end every such wait; the abandoned call keeps only this state alive and ends when WinINet lets it.
struct CBlockingCall {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    BOOL result = FALSE;
    DWORD error = 0;
    DWORD got = 0;
    std::vector<char> buffer;
};

class CWinInetRequest final : public IHttpRequest {
public:
    CWinInetRequest(const CWinInetHttpClient::Settings& settings, const HttpRequestOptions& options)
        : m_abortFlag(options.abortFlag), m_maxBodySize(settings.maxBodySize), m_settings(settings)
    {
        std::string host;
        INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
        if (!SplitHost(options.host, host, port)) {
            m_error = kHttpBadHostText;
            return;
        }
        const std::wstring agent = Widen(options.userAgent);
        if (settings.proxy && settings.proxy->empty()) {
            m_internet.Reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        } else if (settings.proxy) {
            const std::wstring proxy = Widen("http=" + *settings.proxy);
            m_internet.Reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), L"", 0));
        } else {
            m_internet.Reset(::InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        }
        if (m_internet.Get() == nullptr) {
            m_error = SystemErrorText(::GetLastError());
            return;
        }
        SetTimeouts(m_internet.Get(), settings);
        if (settings.proxy) {
            m_proxyName = *settings.proxy;
        } else {
            m_proxyName = SessionProxyFor(m_internet.Get(), host);
        }

        m_connection.Reset(
            ::InternetConnectW(m_internet.Get(), Widen(host).c_str(), port, L"", L"", INTERNET_SERVICE_HTTP, 0, 0));
        if (m_connection.Get() == nullptr) {
            m_error = SystemErrorText(::GetLastError());
            return;
        }
        // Nothing is written to the cache; a reload always goes to the server. WinINet answers no challenge by
        // itself (it could offer the user's logon to any server or proxy): the one answer is the caller's.
        DWORD flags
            = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;
        if (options.reload) {
            flags |= INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_TRANSFER_ASCII;
        }
        m_request.Reset(::HttpOpenRequestW(m_connection.Get(), L"GET", Widen(options.objectName).c_str(),
                                           options.http10 ? L"HTTP/1.0" : nullptr, nullptr, nullptr, flags, 0));
        if (m_request.Get() == nullptr) {
            m_error = SystemErrorText(::GetLastError());
            return;
        }
        SetTimeouts(m_request.Get(), settings);
        if (options.reload) {
            // Caches on the way (a proxy) must ask the server too, not only WinINet's own cache.
            ::HttpAddRequestHeadersW(m_request.Get(), L"Cache-Control: no-cache\r\nPragma: no-cache\r\n",
                                     static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
        }
        m_ok = true;
    }

    CWinInetRequest(const CWinInetRequest&) = delete;
    CWinInetRequest& operator=(const CWinInetRequest&) = delete;

    ~CWinInetRequest() override
    {
        m_request.Close();
        m_connection.Close();
        m_internet.Close();
    }

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }

    bool Send() override
    {
        m_status = 0;
        m_contentLength = -1;
        m_bodyReceived = 0;
        if (m_sent) {
            // The rest of the previous answer, so that the connection can carry the request again.
            char discard[4096];
            DWORD got = 0;
            for (int i = 0; i < 16 && ReadRaw(discard, sizeof discard, got) && got > 0; ++i) { }
        }
        if (Aborted()) {
            return Fail(kHttpCancelledText);
        }
        if (!WithinDeadline()) {
            return Fail(kHttpTooLateText);
        }
        HINTERNET request = m_request.Get();
        DWORD error = ERROR_INVALID_HANDLE;
        const BOOL sent = request != nullptr
            && Run([request](CBlockingCall&) { return ::HttpSendRequestW(request, nullptr, 0, nullptr, 0); }, error);
        m_sent = true;
        if (!sent) {
            return Fail(Aborted() ? kHttpCancelledText : (PastDeadline() ? kHttpTooLateText : SystemErrorText(error)));
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)
            || status == 0) {
            return Fail("The server sent no valid answer.");
        }
        m_status = static_cast<int>(status);
        wchar_t length[32] = {};
        size = sizeof length;
        if (::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr)) {
            const std::wstring text(length);
            if (!text.empty() && text.size() <= 18 && text.find_first_not_of(L"0123456789") == std::wstring::npos) {
                m_contentLength = std::wcstoll(text.c_str(), nullptr, 10);
            }
        }
        return true;
    }

    int StatusCode() const override { return m_status; }
    long long ContentLength() const override { return m_contentLength; }

    void SetDeadline(std::chrono::steady_clock::time_point deadline) override { m_deadline = deadline; }

    std::string ProxyName() const override { return m_proxyName; }

    void SetProxyCredentials(const std::string& username, const std::string& password) override
    {
        // With INTERNET_FLAG_NO_AUTH WinINet adds no credentials of its own; Basic in a Proxy-Authorization
        // header reaches the proxy only, which takes it off before anything goes on.
        if (m_proxyName.empty()) {
            return;
        }
        const std::wstring header = L"Proxy-Authorization: Basic " + Widen(EncodeBase64(username + ":" + password));
        ::HttpAddRequestHeadersW(m_request.Get(), header.c_str(), static_cast<DWORD>(header.size()),
                                 HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    }

    long Read(char* buffer, std::size_t size) override
    {
        if (!m_sent || m_status == 0) {
            m_error = "No answer to read.";
            return -1;
        }
        if (size == 0) {
            return 0;
        }
        if (m_contentLength > m_maxBodySize) {
            m_error = kHttpTooLargeText;
            return -1;
        }
        if (Aborted()) {
            m_error = kHttpCancelledText;
            return -1;
        }
        if (!WithinDeadline()) {
            m_error = kHttpTooLateText;
            return -1;
        }
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 20));
        if (!ReadRaw(buffer, want, got)) {
            const DWORD error = ::GetLastError();
            m_error = Aborted() ? kHttpCancelledText : (PastDeadline() ? kHttpTooLateText : SystemErrorText(error));
            return -1;
        }
        m_bodyReceived += got;
        if (m_bodyReceived > m_maxBodySize) {
            m_error = kHttpTooLargeText;
            return -1;
        }
        return static_cast<long>(got);
    }

    std::string ErrorText() const override { return m_error; }

private:
    bool PastDeadline() const { return std::chrono::steady_clock::now() >= m_deadline; }

    // False once the deadline has passed; else the waits of the next call end by it at the latest.
    bool WithinDeadline()
    {
        if (m_deadline == std::chrono::steady_clock::time_point::max()) {
            return true;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        CWinInetHttpClient::Settings bounded = m_settings;
        const auto cap = [&left](DWORD configured) {
            return static_cast<DWORD>(std::min<long long>(configured, std::max<long long>(1, left.count())));
        };
        bounded.connectTimeoutMs = cap(m_settings.connectTimeoutMs);
        bounded.receiveTimeoutMs = cap(m_settings.receiveTimeoutMs);
        SetTimeouts(m_request.Get(), bounded);
        return true;
    }

    bool Aborted() const { return m_abortFlag != nullptr && m_abortFlag->load() != 0; }

    bool Fail(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    bool ReadRaw(char* buffer, DWORD size, DWORD& got)
    {
        got = 0;
        HINTERNET request = m_request.Get();
        if (request == nullptr) {
            return false;
        }
        // InternetReadFile waits until the whole buffer is filled; asking what has arrived first hands on each
        // piece as it comes. A server that sends nothing more is given up after the receive time-out.
        DWORD error = 0;
        const auto read = [request, size](CBlockingCall& call) {
            DWORD available = 0;
            if (!::InternetQueryDataAvailable(request, &available, 0, 0)) {
                return FALSE;
            }
            if (available == 0) {
                return TRUE;
            }
            call.buffer.resize(std::min(size, available));
            return ::InternetReadFile(request, call.buffer.data(), static_cast<DWORD>(call.buffer.size()), &call.got);
        };
        std::shared_ptr<CBlockingCall> call;
        if (!Run(read, error, &call)) {
            ::SetLastError(error);
            return false;
        }
        got = std::min(call->got, size);
        std::memcpy(buffer, call->buffer.data(), got);
        return true;
    }

    // Runs call on a thread of its own and waits for it, but no longer than a cancel or the deadline allow:
    // then the request is closed and given up (WinINet may go on with it for a while; nothing here waits).
    // The call's result; error receives GetLastError of the call, or why it was given up.
    BOOL Run(const std::function<BOOL(CBlockingCall&)>& function, DWORD& error,
             std::shared_ptr<CBlockingCall>* finished = nullptr)
    {
        auto call = std::make_shared<CBlockingCall>();
        try {
            std::thread([call, function] {
                const BOOL result = function(*call);
                const DWORD lastError = ::GetLastError();
                std::lock_guard lock(call->mutex);
                call->result = result;
                call->error = lastError;
                call->done = true;
                call->finished.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return FALSE;
        }
        std::unique_lock lock(call->mutex);
        while (!call->done) {
            if (Aborted() || PastDeadline()) {
                lock.unlock();
                m_request.Close(); // the call ends with an error when WinINet gets to it; nobody waits for it
                error = ERROR_INTERNET_OPERATION_CANCELLED;
                return FALSE;
            }
            call->finished.wait_for(lock, std::chrono::milliseconds(20));
        }
        error = call->error;
        if (finished != nullptr) {
            *finished = call;
        }
        return call->result;
    }

    CInternetHandle m_internet;
    CInternetHandle m_connection;
    CInternetHandle m_request;
    const std::atomic<int>* m_abortFlag;
    long long m_maxBodySize;
    CWinInetHttpClient::Settings m_settings;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    std::string m_proxyName;
    bool m_ok = false;
    bool m_sent = false;
    int m_status = 0;
    long long m_contentLength = -1;
    long long m_bodyReceived = 0;
    std::string m_error;
};

} // namespace

CWinInetHttpClient::CWinInetHttpClient() : CWinInetHttpClient(Settings {}) { }

CWinInetHttpClient::CWinInetHttpClient(Settings settings) : m_settings(std::move(settings)) { }

std::unique_ptr<IHttpRequest> CWinInetHttpClient::OpenRequest(const HttpRequestOptions& options, std::string* errorText)
{
    auto fail = [errorText](const std::string& why) -> std::unique_ptr<IHttpRequest> {
        if (errorText != nullptr) {
            *errorText = why;
        }
        return nullptr;
    };
    if (const std::string why = CheckHttpRequest(options); !why.empty()) {
        return fail(why);
    }
    auto request = std::make_unique<CWinInetRequest>(m_settings, options);
    if (!request->Ok()) {
        return fail(request->Error());
    }
    return request;
}

} // namespace velquist
