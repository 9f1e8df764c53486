#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// A minisign public key: the base64 line of a key file decodes to "Ed", an 8-byte key id and the Ed25519 key.
struct MinisignPublicKey {
    std::array<unsigned char, 8> keyId {};
    std::array<unsigned char, 32> key {};
};

// A minisign signature file: the signature line decodes to the algorithm ("ED": Ed25519 over the BLAKE2b-512
// hash of the file; "Ed": the legacy form over the file itself), the signer's key id and the signature; the
// global signature covers the signature followed by the trusted comment.
struct MinisignSignature {
    std::array<char, 2> algorithm {};
    std::array<unsigned char, 8> keyId {};
    std::array<unsigned char, 64> signature {};
    std::string trustedComment;
    std::array<unsigned char, 64> globalSignature {};
};

// Signature files are a few hundred bytes; anything much larger is not one.
inline constexpr std::size_t kMaxSignatureFileSize = 8192;

// Accepts the base64 line alone or the whole public key file (comment line and base64 line).
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text);
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text);

// The number of the one "version=<digits>" field among the blank-separated fields of a trusted comment.
std::optional<int> TrustedVersion(std::string_view trustedComment);

enum class SignatureCheck {
    Ok,
    BadPublicKey, // the key compiled into the program is not a minisign public key
    Unreadable, // the file or its signature could not be read
    Malformed, // the signature file is not in minisign's format
    LegacyAlgorithm, // signed without prehashing
    OtherKey, // signed by a key other than the program's
    BadSignature, // the file is not the one that was signed
    BadGlobal, // the trusted comment is not the one that was signed
    NoVersion, // the trusted comment names no version
    VersionMismatch, // the signed version is not the one announced
    NotNewer, // the signed version is not newer than the running program
};

struct SignatureResult {
    SignatureCheck status = SignatureCheck::Unreadable;
    int trustedVersion = 0;
};

// Verifies a file against a minisign signature made with publicKey, then the signed version: it must equal
// expectedVersion and be greater than runningVersion.
SignatureResult VerifyUpdateSignature(const std::string& filePath, std::string_view signatureText,
                                      std::string_view publicKey, int expectedVersion, int runningVersion);

// Reads a signature file of at most kMaxSignatureFileSize bytes; nullopt when it cannot be read or is larger.
std::optional<std::string> ReadSignatureFile(const std::string& path);

// The reason of a failed check, one or two sentences for the user.
std::string SignatureCheckText(const SignatureResult& result, int expectedVersion, int runningVersion);

} // namespace velquist
