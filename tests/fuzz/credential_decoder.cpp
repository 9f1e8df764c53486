// The stored-credential decoder: Base64, the protected form and the earlier scrambled form.
#include "base/Base64.h"
#include "platform/linux/CSodiumCredentialProtector.h"
#include "update/CredentialForms.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

velquist::CSodiumCredentialProtector& Protector()
{
    static velquist::CSodiumCredentialProtector protector(velquist::CSodiumCredentialProtector::Key {1, 2, 3});
    return protector;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Any stored value reads as some text, without a crash.
    const std::string plain = velquist::UnprotectCredential(Protector(), input);
    if (plain.find('\0') != std::string::npos && velquist::DecodeBase64(input) == std::nullopt) {
        std::abort(); // the earlier form is cut at its first zero byte
    }

    // Canonical Base64 only, both ways.
    if (const auto decoded = velquist::DecodeBase64(input)) {
        if (velquist::EncodeBase64(*decoded) != input) {
            std::abort();
        }
    }
    if (velquist::DecodeBase64(velquist::EncodeBase64(input)) != input) {
        std::abort();
    }

    // What is stored reads back as what was typed.
    const auto stored = velquist::ProtectCredential(Protector(), input);
    if (!stored || velquist::UnprotectCredential(Protector(), *stored) != input) {
        std::abort();
    }
    return 0;
}
