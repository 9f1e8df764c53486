/*
 * Checks the verification of minisign signatures on downloaded builds, from parsing the key and
 * the signature text to the version rules and the wording of refusals. Most tests sign a small
 * build with a throwaway key, change one thing with the string helpers below and expect one
 * particular status. Files made by the real minisign tool guard against the test key and the
 * verifier sharing the same mistake. A signature passes only if it fits the file, the key, the
 * announced version and a version newer than the running one.
 */
#include "update/UpdateSignature.h"

#include "VelquistConfig.h"
#include "support/MinisignTestKey.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sodium.h>
#include <string>

namespace velquist {
namespace {

using test::CTempDir;
using test::ReadFile;
using test::TestKey;
using test::WriteFile;

// Changes the first occurrence only.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // Fails the test when the pattern is absent; otherwise a table row would quietly run with an
    // unaltered signature.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text. When "\n" becomes "\r\n", resuming at the same
    // place would find the new "\n" again and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The line of the signature file at index (0 to 3).
std::string Line(const std::string& text, int index)
{
    // Each step moves start just behind the next newline, and the result leaves the newline out.
    // For "a\nb\n" and index 1, start becomes 2, the next newline is at 3, and the result is "b".
    // The text must hold at least index newlines.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// The literal is split because a hex escape takes in every hex digit that follows: without the
// break, the E of ELF would become part of the escape.
constexpr const char* kBuild = "\x7f"
                               "ELF a new build of the program, version 1007\n";

TEST(UpdateSignatureTest, AcceptsSignaturesMadeByMinisignItself)
{
    const std::string data = VELQUIST_SOURCE_DIR "/tests/unit/data/";
    const std::string publicKey = ReadFile(VELQUIST_SOURCE_DIR "/tests/keys/test.pub");

    // The last two arguments are the announced version and the running one, in that order, here
    // and in all the calls below.
    SignatureResult result
        = VerifyUpdateSignature(data + "signed.bin", ReadFile(data + "signed.bin.minisig"), publicKey, 1007, 1006);
    EXPECT_EQ(result.status, SignatureCheck::Ok);
    EXPECT_EQ(result.trustedVersion, 1007);

    // The same key, unhashed: the legacy form is refused even though its signature is genuine.
    result = VerifyUpdateSignature(data + "signed.bin", ReadFile(data + "legacy.bin.minisig"), publicKey, 1007, 1006);
    EXPECT_EQ(result.status, SignatureCheck::LegacyAlgorithm);
}

TEST(UpdateSignatureTest, TableOfSignatures)
{
    const TestKey key;
    const TestKey other;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    // Most rows reuse this one signature, so what differs between them is the file, the key or the
    // versions.
    const std::string good = key.Sign(kBuild, "version=1007");

    struct Case {
        const char* name;
        std::string content; // the file as it arrives
        std::string signature;
        int expected = 1007;
        int running = 1006;
        SignatureCheck status;
    };
    // Where a row alters the trusted comment, the announced version is altered to match (1009,
    // 2000), so only the global signature can expose it. "Another key under our key id" shows that
    // a matching id is not enough. Signed as 1005, announced as 1007 and running 1006 breaks two
    // rules, and the mismatch is the one reported.
    const Case cases[] = {
        {"genuine", kBuild, good, 1007, 1006, SignatureCheck::Ok},
        {"genuine, CRLF lines", kBuild, ReplaceAll(good, "\n", "\r\n"), 1007, 1006, SignatureCheck::Ok},
        {"further fields in the trusted comment", kBuild, key.Sign(kBuild, "version=1007 channel=stable  os=linux"),
         1007, 1006, SignatureCheck::Ok},
        {"tampered file", std::string(kBuild) + "!", good, 1007, 1006, SignatureCheck::BadSignature},
        {"truncated file", std::string(kBuild).substr(0, 10), good, 1007, 1006, SignatureCheck::BadSignature},
        {"empty file", "", good, 1007, 1006, SignatureCheck::BadSignature},
        {"another key", kBuild, other.Sign(kBuild, "version=1007"), 1007, 1006, SignatureCheck::OtherKey},
        {"another key under our key id", kBuild, other.Sign(kBuild, "version=1007", false, &key), 1007, 1006,
         SignatureCheck::BadSignature},
        {"legacy algorithm", kBuild, key.Sign(kBuild, "version=1007", true), 1007, 1006,
         SignatureCheck::LegacyAlgorithm},
        {"trusted comment altered", kBuild, Replace(good, "version=1007", "version=1009"), 1009, 1006,
         SignatureCheck::BadGlobal},
        {"trusted comment taken from another signature", kBuild,
         Line(good, 0) + "\n" + Line(good, 1) + "\n" + Line(key.Sign("other", "version=2000"), 2) + "\n"
             + Line(key.Sign("other", "version=2000"), 3) + "\n",
         2000, 1006, SignatureCheck::BadGlobal},
        {"no version field", kBuild, key.Sign(kBuild, "timestamp:1700000000\tfile:Velquist"), 1007, 1006,
         SignatureCheck::NoVersion},
        {"version not a number", kBuild, key.Sign(kBuild, "version=1007a"), 1007, 1006, SignatureCheck::NoVersion},
        {"version signed twice", kBuild, key.Sign(kBuild, "version=1007 version=1007"), 1007, 1006,
         SignatureCheck::NoVersion},
        {"version other than announced", kBuild, good, 1008, 1006, SignatureCheck::VersionMismatch},
        {"replayed current build", kBuild, key.Sign(kBuild, "version=1006"), 1006, 1006, SignatureCheck::NotNewer},
        {"replayed older build", kBuild, key.Sign(kBuild, "version=1005"), 1005, 1006, SignatureCheck::NotNewer},
        {"older build announced as newer", kBuild, key.Sign(kBuild, "version=1005"), 1007, 1006,
         SignatureCheck::VersionMismatch},
        {"numeric, not textual, comparison", kBuild, key.Sign(kBuild, "version=10106"), 10106, 1006,
         SignatureCheck::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten in every round, since the rows differ in content and the verifier reads the
        // file from disk.
        WriteFile(file, c.content);
        const SignatureResult result
            = VerifyUpdateSignature(file, c.signature, key.PublicLine(), c.expected, c.running);
        EXPECT_EQ(result.status, c.status);
        // The reason is empty exactly when the status is Ok, so a caller has a text to show for
        // each refusal in the table.
        EXPECT_EQ(SignatureCheckText(result, c.expected, c.running).empty(), c.status == SignatureCheck::Ok);
    }
}

TEST(UpdateSignatureTest, MalformedSignatureFilesAreRefused)
{
    const TestKey key;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    const std::string good = key.Sign(kBuild, "version=1007");
    const std::string sigLine = Line(good, 1);
    const std::string globalLine = Line(good, 3);

    // Most entries are the genuine signature with one defect. The signature line encodes 74 bytes
    // in 100 characters ending in one "=", so cutting 4 characters leaves clean base64 of 72 bytes
    // that fails on length alone, while cutting 1 removes just the padding.
    const std::string cases[] = {
        "",
        "garbage",
        Line(good, 0) + "\n" + sigLine + "\n" + Line(good, 2) + "\n", // no global signature
        sigLine + "\n" + Line(good, 2) + "\n" + globalLine + "\n", // no untrusted comment
        Replace(good, "untrusted comment: ", "comment: "), // wrong prefix
        Replace(good, "trusted comment: version", "trusted: version"), // wrong prefix
        Replace(good, sigLine, sigLine.substr(0, sigLine.size() - 4)), // signature too short
        Replace(good, sigLine, sigLine + "AAAA"), // signature too long
        Replace(good, sigLine, "!" + sigLine.substr(1)), // not base64
        Replace(good, sigLine, sigLine.substr(0, 20) + " " + sigLine.substr(20)), // blank inside
        Replace(good, sigLine, sigLine.substr(0, sigLine.size() - 1)), // padding missing
        Replace(good, globalLine, globalLine.substr(0, 40)), // global too short
        Replace(good, sigLine, "RVh" + sigLine.substr(3)), // algorithm "EX"
        good + "one line too many\n",
        good + std::string(kMaxSignatureFileSize, '\n'), // far too large
    };
    // The cases have no names, so a failure is traced by its position in the array, counted from
    // 0.
    int index = 0;
    for (const std::string& signature : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(VerifyUpdateSignature(file, signature, key.PublicLine(), 1007, 1006).status,
                  SignatureCheck::Malformed);
    }
}

TEST(UpdateSignatureTest, UnusableKeyOrFile)
{
    const TestKey key;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    const std::string good = key.Sign(kBuild, "version=1007");

    // Key and signature are both good here, so the status comes from the missing file alone.
    EXPECT_EQ(VerifyUpdateSignature(dir / "missing", good, key.PublicLine(), 1007, 1006).status,
              SignatureCheck::Unreadable);
    // No key, one too short, one too long, and one whose algorithm letters are changed: "RW"
    // begins the base64 of "Ed", and "RX" no longer does.
    for (const std::string& publicKey :
         {std::string(), std::string("RWQ"), key.PublicLine() + "AAAA", Replace(key.PublicLine(), "RW", "RX")}) {
        EXPECT_EQ(VerifyUpdateSignature(file, good, publicKey, 1007, 1006).status, SignatureCheck::BadPublicKey)
            << publicKey;
    }
    // The whole key file, as minisign -G writes it, is as good as its base64 line.
    const std::string keyFile = "untrusted comment: minisign public key 0\n" + key.PublicLine() + "\n";
    EXPECT_EQ(VerifyUpdateSignature(file, good, keyFile, 1007, 1006).status, SignatureCheck::Ok);
}

TEST(UpdateSignatureTest, TheBuiltInKeyIsAMinisignKey)
{
    // A constant that does not parse would make every update fail with BadPublicKey. This shows
    // only that its form is right, not whose key it is.
    EXPECT_TRUE(ParseMinisignPublicKey(config::kUpdatePublicKey).has_value());
}

TEST(UpdateSignatureTest, TrustedVersionFields)
{
    struct Case {
        const char* comment;
        std::optional<int> version;
    };
    // Fields are separated by blanks or tabs, the name must match exactly, and the value must be
    // digits alone, read as decimal even with a leading zero (0901 gives 901). Nine digits are the
    // limit, which keeps the value within an int; ten are refused even where the number would fit.
    // A second version field voids the first.
    const Case cases[] = {
        {"version=1007", 1007},
        {"version=1007 channel=stable", 1007},
        {"channel=stable\tversion=0901", 901},
        {"  version=12345  ", 12345},
        {"version=999999999", 999999999},
        {"", std::nullopt},
        {"version=", std::nullopt},
        {"version=-1007", std::nullopt},
        {"version=+1007", std::nullopt},
        {"version=1007,", std::nullopt},
        {"version=1234567890", std::nullopt},
        {"Version=1007", std::nullopt},
        {"myversion=1007", std::nullopt},
        {"version=1007 version=1008", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrustedVersion(c.comment), c.version) << c.comment;
    }
}

TEST(UpdateSignatureTest, ReasonsNameTheVersions)
{
    // Built by hand, as the wording depends on the result and the two versions alone. The number
    // is split at the thousands, with three digits kept after the point: 1005 becomes V1.005.
    SignatureResult result {SignatureCheck::VersionMismatch, 1005};
    EXPECT_EQ(SignatureCheckText(result, 1007, 1006),
              "The update is signed as version V1.005, but V1.007 was announced.");
    // Equal versions count as not newer, so the running build cannot be installed over itself.
    result = {SignatureCheck::NotNewer, 1006};
    EXPECT_EQ(SignatureCheckText(result, 1006, 1006),
              "The update is signed as version V1.006, which is not newer than this program (V1.006).");
}

TEST(UpdateSignatureTest, ReadsOnlySmallSignatureFiles)
{
    CTempDir dir;
    WriteFile(dir / "small.minisig", "text");
    // One byte over the limit, the smallest size that must be refused. It gives no value at all
    // rather than a shortened text, the same as a missing file.
    WriteFile(dir / "large.minisig", std::string(kMaxSignatureFileSize + 1, 'x'));
    EXPECT_EQ(ReadSignatureFile(dir / "small.minisig"), "text");
    EXPECT_EQ(ReadSignatureFile(dir / "large.minisig"), std::nullopt);
    EXPECT_EQ(ReadSignatureFile(dir / "missing.minisig"), std::nullopt);
}

} // namespace
} // namespace velquist
