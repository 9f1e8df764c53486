#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// Per-user data protection: what Protect gives can be turned back only by the same user on this machine.
class ICredentialProtector {
public:
    enum class Status {
        Ok,
        Invalid, // not data of this protector, or altered
        KeyUnavailable, // the user's key cannot be had now (keyring locked or unreachable, key file refused)
    };
    struct Result {
        Status status = Status::Invalid;
        std::string bytes;
    };

    virtual ~ICredentialProtector() = default;
    // The protected bytes of plain; Status::Ok or KeyUnavailable.
    virtual Result Protect(std::string_view plain) = 0;
    // The plain bytes of protectedBytes.
    virtual Result Unprotect(std::string_view protectedBytes) = 0;
};

} // namespace velquist
