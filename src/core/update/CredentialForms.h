#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquist {

class ICredentialProtector;

// The earlier stored form: byte i XORed with byte i mod 26 of the credential key (a build setting).
// The same call scrambles and unscrambles.
std::string ScrambleCredential(std::string_view text);

// The protected form of a credential: Base64 of what the per-user protector makes of it; an empty text
// gives an empty value. Nullopt when nothing can be protected now: the caller then stores nothing.
std::optional<std::string> ProtectCredential(ICredentialProtector& protector, std::string_view text);

// The plain text of a stored value. An empty value gives an empty text. A value the protector recognises
// but cannot open for want of the user's key gives an empty text too, so that the user is asked and the
// stored value stays for later. Any other value that is not in the protected form is of the earlier form:
// it is unscrambled and cut at its first zero byte.
std::string UnprotectCredential(ICredentialProtector& protector, std::string_view stored);

} // namespace velquist
