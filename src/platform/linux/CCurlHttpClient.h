#pragma once

#include "ports/IHttpClient.h"
#include "update/HttpRules.h"

#include <optional>
#include <string>

namespace velquist {

// HTTP over libcurl's multi interface. A request is driven only while its caller waits in Send or Read, so a
// body flows no faster than it is read and at most one receive buffer of it is held beyond the reader's own.
class CCurlHttpClient final : public IHttpClient {
public:
    struct Settings {
        // The proxy, as "host:port"; empty for none. Unset: the usual http_proxy and no_proxy variables.
        std::optional<std::string> proxy;
        long connectTimeoutSeconds = kHttpConnectTimeout.count();
        // A transfer that moves no byte for this long is abandoned.
        long stallTimeoutSeconds = kHttpStallTimeout.count();
        // Bodies above this size are refused, announced or not.
        long long maxBodySize = kHttpMaxBodySize;
        int maxRedirects = 10;
    };

    CCurlHttpClient();
    explicit CCurlHttpClient(Settings settings);

    std::unique_ptr<IHttpRequest> OpenRequest(const HttpRequestOptions& options, std::string* errorText) override;

private:
    Settings m_settings;
};

} // namespace velquist
