/*
 * Decides whether a file is the update that a minisign signature vouches for. Key and signature
 * texts are parsed into fixed-size fields, the file is hashed piece by piece, and two signatures
 * are checked: one over the hash, one over the trusted comment. Only then are the file name and
 * version in that comment read and held against the caller's rule. The first check that fails sets
 * the status, which SignatureCheckText turns into a message for the user.
 */
#include "UpdateSignature.h"

#include "base/PathNames.h"
#include "base/Texts.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sodium.h>
#include <vector>

namespace velquist {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Strict base64 (with padding, no blanks) of exactly size bytes.
bool DecodeExact(std::string_view text, unsigned char* out, std::size_t size)
{
    // Text too long for size bytes is refused before decoding. The limit is the padded length: 42
    // bytes give 4 * 14 = 56 characters, 64 give 88 and 74 give 100.
    if (text.empty() || text.size() > 4 * ((size + 2) / 3)) {
        return false;
    }
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &decoded, &end, sodium_base64_VARIANT_ORIGINAL)
        != 0) {
        return false;
    }
    // Both tests are needed: a shorter value can decode without error, and the decoder reports
    // through end where it stopped, so leftover characters are caught here.
    return decoded == size && end == text.data() + text.size();
}

// Splits text into lines at "\n", dropping a "\r" before it.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The lines are views into text, which must outlive them. A final "\n" adds no empty line,
    // while a blank line in the middle is kept: "a\n\nb" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The last three digits are the part after the point, padded with zeros: 1007 becomes "V1.007".
std::string VersionLabel(int version)
{
    char text[32];
    std::snprintf(text, sizeof text, "V%d.%03d", version / 1000, version % 1000);
    return text;
}

bool Sodium()
{
    // A function-local static runs sodium_init once, even with several threads calling. The
    // library returns 1 when it was already initialised, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// Takes the key file with its comment line or the bare base64 line alone; empty lines at the end
// are ignored.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text)
{
    std::vector<std::string_view> lines = Lines(text);
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix)) {
        lines.erase(lines.begin());
    }
    if (lines.size() != 1) {
        return std::nullopt;
    }
    // The 42 bytes are a two-letter algorithm mark, the key id from offset 2 and the Ed25519 key
    // from offset 10: 2 + 8 + 32.
    std::array<unsigned char, 42> raw {};
    if (!DecodeExact(lines[0], raw.data(), raw.size()) || raw[0] != 'E' || raw[1] != 'd') {
        return std::nullopt;
    }
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), raw.data() + 2, key.keyId.size());
    std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
    return key;
}

// Checks form only: four lines with the two prefixes in place and both base64 lines of exact
// length. The algorithm letters are passed on unjudged, so that the verifier can tell the legacy
// form from nonsense.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text)
{
    if (text.size() > kMaxSignatureFileSize) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = Lines(text);
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
        return std::nullopt;
    }
    // Laid out like the key, with a 64-byte signature in place of the key: 2 + 8 + 64 = 74.
    std::array<unsigned char, 74> raw {};
    MinisignSignature signature;
    if (!DecodeExact(lines[1], raw.data(), raw.size())
        || !DecodeExact(lines[3], signature.globalSignature.data(), signature.globalSignature.size())) {
        return std::nullopt;
    }
    signature.algorithm = {static_cast<char>(raw[0]), static_cast<char>(raw[1])};
    std::memcpy(signature.keyId.data(), raw.data() + 2, signature.keyId.size());
    std::memcpy(signature.signature.data(), raw.data() + 10, signature.signature.size());
    // Kept without its prefix, because the global signature covers only the text after it. Any
    // other trimming here would make that check fail.
    signature.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
    return signature;
}

namespace {

// The value of the one field "<key>=..." among the blank-separated fields; nullopt when there is none or more
// than one.
std::optional<std::string_view> TrustedField(std::string_view trustedComment, std::string_view key)
{
    std::optional<std::string_view> value;
    bool seen = false;
    std::size_t pos = 0;
    while (pos < trustedComment.size()) {
        while (pos < trustedComment.size() && IsBlank(trustedComment[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < trustedComment.size() && !IsBlank(trustedComment[end])) {
            ++end;
        }
        const std::string_view field = trustedComment.substr(pos, end - pos);
        pos = end;
        // The length test comes first so that field[key.size()] stays in range. Asking for "file"
        // skips "filename=x", whose next character is not "=", while "file=" counts as present
        // with an empty value.
        if (field.size() <= key.size() || !field.starts_with(key) || field[key.size()] != '=') {
            continue;
        }
        // A second field of the same name makes the answer ambiguous, so neither value is used.
        if (seen) {
            return std::nullopt;
        }
        seen = true;
        value = field.substr(key.size() + 1);
    }
    return value;
}

} // namespace

std::optional<FileVersion> TrustedVersion(std::string_view trustedComment)
{
    const std::optional<std::string_view> field = TrustedField(trustedComment, "version");
    if (!field) {
        return std::nullopt;
    }
    return ParseFileVersion(*field);
}

std::optional<std::string> TrustedFileName(std::string_view trustedComment)
{
    const std::optional<std::string_view> field = TrustedField(trustedComment, "file");
    if (!field) {
        return std::nullopt;
    }
    return std::string(*field);
}

SignatureResult VerifyUpdateSignature(const std::string& filePath, std::string_view signatureText,
                                      std::string_view publicKey, const VersionRule& rule)
{
    // The file is read only when the other overload calls this, after key and signature have been
    // parsed and matched. The 64 KiB chunks keep a large build out of memory.
    const ByteSource bytes = [&filePath](const std::function<void(const char*, std::size_t)>& sink) {
        std::ifstream file(FsPath(filePath), std::ios::binary);
        if (!file) {
            return false;
        }
        std::vector<char> chunk(64 * 1024);
        while (file) {
            file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The last read usually falls short and sets the stream's fail state, yet its bytes
            // still belong to the hash; hence the test of gcount and not of the stream.
            if (file.gcount() > 0) {
                sink(chunk.data(), static_cast<std::size_t>(file.gcount()));
            }
        }
        // The loop also ends at the normal end of the file; bad() singles out a real read error.
        return !file.bad();
    };
    return VerifyUpdateSignature(bytes, signatureText, publicKey, rule);
}

SignatureResult VerifyUpdateSignature(const ByteSource& bytes, std::string_view signatureText,
                                      std::string_view publicKey, const VersionRule& rule)
{
    SignatureResult result;
    const std::optional<MinisignPublicKey> key = ParseMinisignPublicKey(publicKey);
    // A libsodium that cannot be initialised is reported with the same status as an unusable key.
    if (!key || !Sodium()) {
        result.status = SignatureCheck::BadPublicKey;
        return result;
    }
    const std::optional<MinisignSignature> signature = ParseMinisignSignature(signatureText);
    if (!signature) {
        result.status = SignatureCheck::Malformed;
        return result;
    }
    // "ED" marks a signature over the BLAKE2b hash of the file, the form checked below. "Ed" marks
    // one over the file itself, which gets its own status.
    if (signature->algorithm != std::array<char, 2> {'E', 'D'}) {
        result.status = signature->algorithm == std::array<char, 2> {'E', 'd'} ? SignatureCheck::LegacyAlgorithm
                                                                               : SignatureCheck::Malformed;
        return result;
    }
    // The id only tells which key was meant and proves nothing; the checks below do that. Testing
    // it here spares hashing the file and gives a clearer message.
    if (signature->keyId != key->keyId) {
        result.status = SignatureCheck::OtherKey;
        return result;
    }

    crypto_generichash_state state;
    // Unkeyed and 64 bytes long, as minisign computes it; another length would give a different
    // hash and fail each signature.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    const bool read = bytes([&state](const char* data, std::size_t size) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(data),
                                  static_cast<unsigned long long>(size));
    });
    if (!read) {
        result.status = SignatureCheck::Unreadable;
        return result;
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash {};
    crypto_generichash_final(&state, hash.data(), hash.size());

    if (crypto_sign_verify_detached(signature->signature.data(), hash.data(), hash.size(), key->key.data()) != 0) {
        result.status = SignatureCheck::BadSignature;
        return result;
    }
    // The global signature covers the 64 signature bytes followed by the trusted comment. This
    // ties the comment to this very file, so a comment taken from another release does not pass.
    std::vector<unsigned char> signed_comment(signature->signature.begin(), signature->signature.end());
    signed_comment.insert(signed_comment.end(), signature->trustedComment.begin(), signature->trustedComment.end());
    if (crypto_sign_verify_detached(signature->globalSignature.data(), signed_comment.data(), signed_comment.size(),
                                    key->key.data())
        != 0) {
        result.status = SignatureCheck::BadGlobal;
        return result;
    }

    // The comment's fields count only from here on, after both signatures have held. The name is
    // checked before the version, so a signed file of another name is reported as such even when
    // its version is wrong too.
    const std::optional<std::string> fileName = TrustedFileName(signature->trustedComment);
    if (!fileName) {
        result.status = SignatureCheck::NoFileName;
        return result;
    }
    if (*fileName != rule.fileName) {
        result.status = SignatureCheck::OtherFile;
        result.trustedFileName = *fileName;
        return result;
    }
    const std::optional<FileVersion> version = TrustedVersion(signature->trustedComment);
    if (!version) {
        result.status = SignatureCheck::NoVersion;
        return result;
    }
    result.trustedVersion = *version;
    // An exact rule wants all of the version to equal the running one and skips the newer test.
    // Otherwise an announced number, unless 0, must match first, and even a match must still be
    // above the running version.
    if (rule.sameAsRunning) {
        result.status = *version == rule.running ? SignatureCheck::Ok : SignatureCheck::VersionMismatch;
    } else if (rule.announced != 0
               && VersionIntegerText(FormatVersionText(*version)) != std::to_string(rule.announced)) {
        result.status = SignatureCheck::VersionMismatch;
    } else if (*version <= rule.running) {
        result.status = SignatureCheck::NotNewer;
    } else {
        result.status = SignatureCheck::Ok;
    }
    return result;
}

std::optional<std::string> ReadSignatureFile(const std::string& path)
{
    std::ifstream file(FsPath(path), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so that a file that is too long shows up in
    // gcount instead of being cut off unnoticed. An empty file gives an empty string, which the
    // parser later rejects as malformed.
    std::string text(kMaxSignatureFileSize + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad() || static_cast<std::size_t>(file.gcount()) > kMaxSignatureFileSize) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// Needs the same rule that the check ran with, since the messages quote its file name and
// versions. Ok gives an empty text.
std::string SignatureCheckText(const SignatureResult& result, const VersionRule& rule)
{
    switch (result.status) {
    case SignatureCheck::Ok:
        return {};
    case SignatureCheck::BadPublicKey:
        return std::string(Text(TextId::SignatureBadKey));
    case SignatureCheck::Unreadable:
        return std::string(Text(TextId::SignatureUnreadable));
    case SignatureCheck::Malformed:
        return std::string(Text(TextId::SignatureMalformed));
    case SignatureCheck::LegacyAlgorithm:
        return std::string(Text(TextId::SignatureLegacy));
    case SignatureCheck::OtherKey:
        return std::string(Text(TextId::SignatureOtherKey));
    case SignatureCheck::BadSignature:
        return std::string(Text(TextId::SignatureBad));
    case SignatureCheck::BadGlobal:
        return std::string(Text(TextId::SignatureBadComment));
    case SignatureCheck::NoFileName:
        return std::string(Text(TextId::SignatureNoFileName));
    case SignatureCheck::OtherFile:
        return FormatText(TextId::SignatureOtherFile, {result.trustedFileName, rule.fileName});
    case SignatureCheck::NoVersion:
        return std::string(Text(TextId::SignatureNoVersion));
    case SignatureCheck::VersionMismatch:
        // One status has two wordings: against the running version under an exact rule, against
        // the announced number otherwise.
        if (rule.sameAsRunning) {
            return FormatText(TextId::SignatureNotThisVersion,
                              {FormatFileVersion(result.trustedVersion), FormatFileVersion(rule.running)});
        }
        return FormatText(TextId::SignatureNotAnnounced,
                          {FormatFileVersion(result.trustedVersion), VersionLabel(rule.announced)});
    case SignatureCheck::NotNewer:
        return FormatText(TextId::SignatureNotNewer,
                          {FormatFileVersion(result.trustedVersion), FormatFileVersion(rule.running)});
    }
    return {};
}

} // namespace velquist
