/*
 * Makes random minisign keys and signs with them through libsodium, so tests can produce signature
 * files of their own. PublicLine and Sign share one layout: two algorithm letters, the 8-byte key
 * id, then the public key or the signature, all in base64. Sign returns the four lines of a
 * signature file, with a second signature that ties the trusted comment to the first.
 */
#pragma once

#include "VelquistConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sodium.h>
#include <string>

namespace velquist::test {

// The encoded length counts the closing null, which the resize cuts off again: 42 bytes need 57
// characters here and give a text of 56.
inline std::string MinisignBase64(const unsigned char* data, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);
    return text;
}

// A trusted comment as the release script writes it: the version's four fields and the server's file name.
inline std::string Trusted(const std::string& version, const std::string& file = config::kProgramFileName)
{
    return "version=" + version + " file=" + file;
}

// A key pair in minisign's layout, signing as minisign does.
struct TestKey {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char keyId[8];

    TestKey()
    {
        // sodium_init returns 1 when it has run before, so a second key in the same process passes
        // as well; only a negative result is a failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        randombytes_buf(keyId, sizeof keyId);
    }

    std::string PublicLine() const
    {
        // 2 letters + 8 bytes of key id + 32 bytes of key = 42.
        unsigned char raw[42] = {'E', 'd'};
        std::memcpy(raw + 2, keyId, 8);
        std::memcpy(raw + 10, pk, 32);
        return MinisignBase64(raw, sizeof raw);
    }

    // legacy signs the content itself instead of its BLAKE2b-512 hash; signer lends its key id to another key.
    std::string Sign(const std::string& content, const std::string& trusted, bool legacy = false,
                     const TestKey* idOf = nullptr) const
    {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                           nullptr, 0);
        // 2 + 8 + 64 bytes of signature = 74. "Ed" marks a signature of the content itself, "ED"
        // one of its hash.
        unsigned char raw[74] = {'E', static_cast<unsigned char>(legacy ? 'd' : 'D')};
        // With idOf the signature names another key but is still made with this one's secret key,
        // so a verifier finds the id it expects and a signature that does not fit.
        std::memcpy(raw + 2, idOf != nullptr ? idOf->keyId : keyId, 8);
        if (legacy) {
            crypto_sign_detached(raw + 10, nullptr, reinterpret_cast<const unsigned char*>(content.data()),
                                 content.size(), sk);
        } else {
            crypto_sign_detached(raw + 10, nullptr, hash, sizeof hash, sk);
        }
        // The second signature covers the 64 raw signature bytes followed by the comment text
        // without its "trusted comment: " label, so a changed comment no longer verifies.
        std::string global(reinterpret_cast<const char*>(raw + 10), 64);
        global += trusted;
        unsigned char globalSig[64];
        crypto_sign_detached(globalSig, nullptr, reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                             sk);
        return "untrusted comment: signature from a test key\n" + MinisignBase64(raw, sizeof raw)
            + "\ntrusted comment: " + trusted + "\n" + MinisignBase64(globalSig, sizeof globalSig) + "\n";
    }
};

} // namespace velquist::test
