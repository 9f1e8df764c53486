#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace velquist {

// One GET request as the update engine builds it.
struct HttpRequestOptions {
    std::string host; // host name, or host:port (port 80 when none is given)
    std::string objectName; // the path part of the URL, sent as given (two leading slashes stay two)
    std::string userAgent;
    bool http10 = false; // send as HTTP/1.0
    bool reload = false; // always answered by the origin server, never from a cache on the way
    // When set, a read that waits for data returns -1 soon after the flag becomes nonzero.
    const std::atomic<int>* abortFlag = nullptr;
};

// A request that has been opened; Send may be called again to repeat it, e.g. with proxy credentials.
class IHttpRequest {
public:
    virtual ~IHttpRequest() = default;

    // Sends the request and waits for the final response's headers (redirects within http:// are followed).
    // False when no response arrived; ErrorText() then says why.
    virtual bool Send() = 0;
    // The status code of the response to the last Send; 0 when none.
    virtual int StatusCode() const = 0;
    // The Content-Length of that response; -1 when the header is missing.
    virtual long long ContentLength() const = 0;
    // The moment by which the exchange must be over: Send and Read fail once it has passed, however the
    // server trickles. Without one only the client's own stall time-out applies.
    virtual void SetDeadline(std::chrono::steady_clock::time_point deadline) = 0;
    // The proxy the request goes through, as host:port; empty when it goes direct or the proxy is not known
    // (then a 407 cannot be answered).
    virtual std::string ProxyName() const = 0;
    // Credentials for the proxy, used by the next Send. Never sent to the origin server, never offered to
    // anything but a 407.
    virtual void SetProxyCredentials(const std::string& username, const std::string& password) = 0;
    // Reads up to size bytes of the body: the number delivered, 0 at its end, -1 when the transfer failed
    // (connection lost, time-out, the deadline, a body above the size limit, or the abort flag).
    virtual long Read(char* buffer, std::size_t size) = 0;
    // A description of the last failure, for the user.
    virtual std::string ErrorText() const = 0;
};

// Opens HTTP requests. Requests of one client may be used on any thread, one thread at a time.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Null when the request cannot be opened (no client, bad host); *errorText then says why.
    virtual std::unique_ptr<IHttpRequest> OpenRequest(const HttpRequestOptions& options, std::string* errorText) = 0;
};

} // namespace velquist
