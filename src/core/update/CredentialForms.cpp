/*
 * Turns credentials into their stored text and back. ProtectCredential yields only the protected
 * form, while UnprotectCredential tries that form first and falls back to the XOR form, so values
 * stored earlier stay readable. The protector's status steers the reading: a missing key ends it
 * without the fallback.
 */
#include "CredentialForms.h"

#include "VelquistConfig.h"
#include "base/Base64.h"
#include "ports/ICredentialProtector.h"

#include <cstring>

namespace velquist {

namespace {

constexpr std::size_t kCredentialKeyLength = 26;
// The modulus below relies on this length: byte 26 of a text meets key byte 0 again, as byte 0
// did.
static_assert(std::char_traits<char>::length(config::kCredentialKey) == kCredentialKeyLength,
              "the credential key has 26 bytes");

} // namespace

std::string ScrambleCredential(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(out[i] ^ config::kCredentialKey[i % kCredentialKeyLength]);
    }
    return out;
}

std::optional<std::string> ProtectCredential(ICredentialProtector& protector, std::string_view text)
{
    if (text.empty()) {
        return std::string();
    }
    const auto result = protector.Protect(text);
    if (result.status != ICredentialProtector::Status::Ok) {
        return std::nullopt;
    }
    return EncodeBase64(result.bytes);
}

std::string UnprotectCredential(ICredentialProtector& protector, std::string_view stored)
{
    if (stored.empty()) {
        return {};
    }
    if (const auto bytes = DecodeBase64(stored)) {
        const auto result = protector.Unprotect(*bytes);
        if (result.status == ICredentialProtector::Status::Ok) {
            return result.bytes;
        }
        // The value is in the protected form, so unscrambling it would hand garbage to the caller
        // as a credential.
        if (result.status == ICredentialProtector::Status::KeyUnavailable) {
            return {};
        }
    }
    std::string text = ScrambleCredential(stored);
    // A zero arises where a stored byte equals its key byte.
    const auto zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

} // namespace velquist
