#pragma once

#include "ports/ICredentialProtector.h"

#include <array>
#include <mutex>
#include <string>

namespace velquist {

// Per-user protection with libsodium's secretbox under a 32-byte master key of the user. Protected bytes:
// a version byte (1), the 24-byte nonce, then the ciphertext with its 16-byte tag.
//
// The master key lives in the Secret Service when one runs with an unlocked default collection the first
// time a key is needed (a marker file then remembers that it lives there), else in the key file
// <keyFolder>/credential.key (0600, in a 0700 folder; refused when others can read either). A key that exists
// is never replaced: a locked or unreachable keyring, or a refused key file, makes the key unavailable.
class CSodiumCredentialProtector final : public ICredentialProtector {
public:
    using Key = std::array<unsigned char, 32>;
    enum class KeyPlace { None, Fixed, SecretService, KeyFile };

    struct Settings {
        std::string keyFolder; // DefaultKeyFolder() when empty
        bool useSecretService = true;
    };

    explicit CSodiumCredentialProtector(Settings settings);
    // A protector with a fixed key, which it never stores.
    explicit CSodiumCredentialProtector(const Key& key);
    CSodiumCredentialProtector(const CSodiumCredentialProtector&) = delete;
    CSodiumCredentialProtector& operator=(const CSodiumCredentialProtector&) = delete;
    ~CSodiumCredentialProtector() override;

    // $XDG_DATA_HOME/velquist, or ~/.local/share/velquist.
    static std::string DefaultKeyFolder();

    Result Protect(std::string_view plain) override;
    Result Unprotect(std::string_view protectedBytes) override;

    // Where the key in use was found or made; None until one was needed and could be had.
    KeyPlace Place();

private:
    bool LoadKey(); // with m_mutex held

    Settings m_settings;
    std::mutex m_mutex;
    bool m_haveKey = false;
    KeyPlace m_place = KeyPlace::None;
    Key m_key {};
};

} // namespace velquist
