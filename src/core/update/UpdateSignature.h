#pragma once

#include "settings/Version.h"

#include <array>
#include <cstddef>
#include <functional>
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

// The four fields of the one "version=<a.b.c.d>" field among the blank-separated fields of a trusted comment.
// A version given as a bare number is not accepted: its digits cannot be ordered.
std::optional<FileVersion> TrustedVersion(std::string_view trustedComment);
// The value of the one "file=<name>" field of a trusted comment: the name the build is published under.
// Nullopt when there is none, or more than one.
std::optional<std::string> TrustedFileName(std::string_view trustedComment);

enum class SignatureCheck {
    Ok,
    BadPublicKey, // the key compiled into the program is not a minisign public key
    Unreadable, // the file or its signature could not be read
    Malformed, // the signature file is not in minisign's format
    LegacyAlgorithm, // signed without prehashing
    OtherKey, // signed by a key other than the program's
    BadSignature, // the file is not the one that was signed
    BadGlobal, // the trusted comment is not the one that was signed
    NoFileName, // the trusted comment names no file (signed by a release script of before file names)
    OtherFile, // the trusted comment names another file: a build published under another name
    NoVersion, // the trusted comment names no version in four fields
    VersionMismatch, // the signed version is not the one announced (or, for the updater, not its own)
    NotNewer, // the signed version is not newer than the running program
};

// What the signed version and file name must be. Versions are compared field by field, never by their joined
// digits.
struct VersionRule {
    // The version file's number, which the signed fields must make when their digits are joined (0: any).
    int announced = 0;
    FileVersion running {};
    // False: the signed version must be newer than running (the check before the offer). True: it must be
    // running itself (the downloaded copy checking that it is the build that was signed).
    bool sameAsRunning = false;
    // The name the build was requested under on the server; the signature must name exactly this file, so a
    // build for one system is never taken under the other's name.
    std::string fileName;

    static VersionRule NewerThan(int announced, const FileVersion& running, std::string fileName)
    {
        return {announced, running, false, std::move(fileName)};
    }
    static VersionRule Exactly(const FileVersion& own, std::string fileName)
    {
        return {0, own, true, std::move(fileName)};
    }
};

struct SignatureResult {
    SignatureCheck status = SignatureCheck::Unreadable;
    FileVersion trustedVersion {};
    std::string trustedFileName; // for OtherFile: the name the signature gives
};

// Hands the bytes to check, from the first, to the sink; false when they could not all be read.
using ByteSource = std::function<bool(const std::function<void(const char*, std::size_t)>& sink)>;

// Verifies the bytes against a minisign signature made with publicKey, then the signed version by rule.
SignatureResult VerifyUpdateSignature(const ByteSource& bytes, std::string_view signatureText,
                                      std::string_view publicKey, const VersionRule& rule);
// The same for the file at filePath.
SignatureResult VerifyUpdateSignature(const std::string& filePath, std::string_view signatureText,
                                      std::string_view publicKey, const VersionRule& rule);

// Reads a signature file of at most kMaxSignatureFileSize bytes; nullopt when it cannot be read or is larger.
std::optional<std::string> ReadSignatureFile(const std::string& path);

// The reason of a failed check, one or two sentences for the user.
std::string SignatureCheckText(const SignatureResult& result, const VersionRule& rule);

} // namespace velquist
