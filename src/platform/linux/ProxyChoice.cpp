/*
 * Decides which proxy, if any, a request to a host goes through. ChooseProxy takes the configured
 * URL or else the environment's, drops the latter when the no-proxy list covers the host, and has
 * ProxyName reduce the result to a lower-case host:port. A URL that names no host counts as
 * direct, so both fields of the result are filled or both are empty.
 */
#include "ProxyChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velquist {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The host of "host", "host:port", "[v6]" or "[v6]:port".
std::string HostOnly(const std::string& hostPort)
{
    // With no closing bracket, npos + 1 wraps to 0 and the host comes out empty.
    if (!hostPort.empty() && hostPort.front() == '[') {
        return hostPort.substr(0, hostPort.find(']') + 1);
    }
    return hostPort.substr(0, hostPort.find(':'));
}

bool Bypassed(const std::string& noProxy, const std::string& host)
{
    const std::string name = Lower(HostOnly(host));
    std::size_t at = 0;
    while (at < noProxy.size()) {
        const std::size_t end = std::min(noProxy.find_first_of(", ", at), noProxy.size());
        std::string entry = Lower(noProxy.substr(at, end - at));
        at = end + 1;
        if (entry == "*") {
            return true;
        }
        if (!entry.empty() && entry.front() == '.') {
            entry.erase(0, 1);
        }
        if (entry.empty()) {
            continue;
        }
        if (name == entry
            || (name.size() > entry.size() && name.ends_with(entry) && name[name.size() - entry.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ProxyName(const std::string& url)
{
    std::string rest = url;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        rest.erase(0, scheme + 3);
    }
    rest = rest.substr(0, rest.find('/'));
    // The last '@' ends the credentials, since a password may hold one too. The path is already
    // cut off, so an '@' there cannot mislead the search.
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        rest.erase(0, at + 1);
    }
    const std::string host = HostOnly(rest);
    if (host.empty() || host == "[]") {
        return {};
    }
    std::string port = rest.substr(host.size());
    port = port.size() > 1 && port.front() == ':' ? port.substr(1) : "1080";
    return Lower(host) + ":" + port;
}

ProxyChoice ChooseProxy(const std::optional<std::string>& configured, const std::string& host)
{
    std::string url;
    // A configured value, even an empty one, shuts out the environment altogether, its no-proxy
    // list included.
    if (configured) {
        url = *configured;
    } else {
        url = Environment("http_proxy");
        if (url.empty()) {
            url = Environment("all_proxy");
        }
        if (url.empty()) {
            url = Environment("ALL_PROXY");
        }
        std::string noProxy = Environment("no_proxy");
        if (noProxy.empty()) {
            noProxy = Environment("NO_PROXY");
        }
        if (Bypassed(noProxy, host)) {
            url.clear();
        }
    }
    const std::string name = ProxyName(url);
    if (name.empty()) {
        return {};
    }
    return {url, name};
}

} // namespace velquist
