#pragma once

#include <string>

namespace velquist {

// What the proxy credentials dialog gave back: its end code and the box texts, whichever way it ended.
struct ProxyCredentialsAnswer {
    int result = -1; // 0 OK or Enter, 1 its Cancel button, 2 Escape or the close box, -1 not shown
    std::string username;
    std::string password;
};

class IProxyCredentialsView {
public:
    virtual ~IProxyCredentialsView() = default;
    // The dialog with both boxes empty.
    virtual ProxyCredentialsAnswer RunProxyCredentials() = 0;
};

} // namespace velquist
