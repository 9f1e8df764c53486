#pragma once

#include "ports/IHttpClient.h"
#include "update/HttpRules.h"

#include <chrono>
#include <optional>
#include <string>

namespace velquist {

// HTTP over WinINet with the system's proxy settings (INTERNET_OPEN_TYPE_PRECONFIG). Every wait is bounded:
// connecting, sending and each read give up after their time-outs, and a body above the size limit is refused.
// Each blocking call runs on a thread of its own, so the abort flag and the deadline end a send or a read at
// once, however slowly the server trickles.
class CWinInetHttpClient final : public IHttpClient {
public:
    struct Settings {
        // The proxy, as "host:port"; empty for none. Unset: the system's proxy settings.
        std::optional<std::string> proxy;
        unsigned long connectTimeoutMs = std::chrono::milliseconds(kHttpConnectTimeout).count();
        // A send or read that waits this long for the server is abandoned.
        unsigned long receiveTimeoutMs = std::chrono::milliseconds(kHttpStallTimeout).count();
        // Bodies above this size are refused, announced or not.
        long long maxBodySize = kHttpMaxBodySize;
    };

    CWinInetHttpClient();
    explicit CWinInetHttpClient(Settings settings);

    std::unique_ptr<IHttpRequest> OpenRequest(const HttpRequestOptions& options, std::string* errorText) override;

private:
    Settings m_settings;
};

} // namespace velquist
