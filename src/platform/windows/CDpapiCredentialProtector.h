#pragma once

#include "ports/ICredentialProtector.h"

namespace velquist {

// Per-user protection with the system's data protection (CryptProtectData for the current user). It never
// shows a prompt: data that would need one counts as unreadable.
class CDpapiCredentialProtector final : public ICredentialProtector {
public:
    Result Protect(std::string_view plain) override;
    Result Unprotect(std::string_view protectedBytes) override;
};

} // namespace velquist
