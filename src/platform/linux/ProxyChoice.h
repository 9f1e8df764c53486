#pragma once

#include <optional>
#include <string>

namespace velquist {

// The proxy of one http:// request, decided here rather than inside libcurl so that the proxy a 407 came from
// is known by name.
struct ProxyChoice {
    std::string url; // for CURLOPT_PROXY; empty: direct
    std::string name; // host:port of that proxy (port 1080 when the URL names none); empty: direct
};

// configured: the client's own setting (empty text: direct); unset: the variables libcurl reads for http
// (http_proxy, then all_proxy or ALL_PROXY; no_proxy or NO_PROXY lists hosts and domains that go direct, "*"
// all of them). host: the request's host, with or without a port.
ProxyChoice ChooseProxy(const std::optional<std::string>& configured, const std::string& host);

// host:port of a proxy URL ("http://user:pw@Proxy.lan:3128/" gives "proxy.lan:3128"); empty when it names no host.
std::string ProxyName(const std::string& url);

} // namespace velquist
