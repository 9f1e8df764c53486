#pragma once

#include "VelquistConfig.h"
#include "ports/IHttpClient.h"

#include <chrono>
#include <string>

namespace velquist {

// What every HTTP client of the update holds to; a client adds only the transport.
// Connecting gives up after kHttpConnectTimeout; a transfer that moves no byte for kHttpStallTimeout is
// abandoned; a body above kHttpMaxBodySize is refused, announced or not.
inline constexpr std::chrono::seconds kHttpConnectTimeout {30};
inline constexpr std::chrono::seconds kHttpStallTimeout {60};
inline constexpr long long kHttpMaxBodySize = config::kMaxDownloadSize;

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional port: letters, digits and
// ".-_:[]" only, so that nothing in it can change what the URL means.
bool ValidHost(const std::string& host);
// A path that starts with "/" and holds only visible ASCII, without "#" or "?".
bool ValidObjectName(const std::string& name);

// Empty when a request with these options may be opened; else why not, for the user.
std::string CheckHttpRequest(const HttpRequestOptions& options);

} // namespace velquist
