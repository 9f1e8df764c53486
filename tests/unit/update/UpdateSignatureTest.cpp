/*
 * Tests the check that decides whether a downloaded build may be installed, from the form of the
 * signature and the key to the version and file name in the trusted comment. Typically a test
 * writes a build to a temporary folder, signs it with a TestKey, spoils one input and compares the
 * status that VerifyUpdateSignature returns. A VersionRule says which version is wanted: NewerThan
 * before an update is offered, Exactly for the updater itself. Further tests take the parts alone:
 * the version field, the built-in key, the texts for a refusal and the reading of the signature
 * file.
 */
#include "update/UpdateSignature.h"

#include "TestPaths.h"
#include "VelquistConfig.h"
#include "base/PathNames.h"
#include "support/MinisignTestKey.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sodium.h>
#include <string>

namespace velquist {
namespace {

using test::CTempDir;
using test::ReadFile;
using test::TestKey;
using test::WriteFile;

// Replaces the first occurrence only. If from is missing, the text stays as it was and a case
// meant to be damaged would run on a genuine signature, so that counts as a failure. It is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The search goes on behind the inserted text, which matters when to contains from. With \n
// replaced by \r\n in a\nb, the match at 1 is followed by a search from 3; a search from 2 would
// find the new \n again and never end. An empty from is not allowed.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The line of the signature file at index (0 to 3).
std::string Line(const std::string& text, int index)
{
    // The text needs at least index line ends: without one, find returns npos, and npos + 1 wraps
    // to 0, the start of the text. A last line without a line end is fine, since substr stops at
    // the end of the text.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// The check before the offer of an update to 1.0.0.7, announced as 1007, in build 1.0.0.6.
VersionRule Newer1007()
{
    // The two versions play different parts: the signed version has to match the announced number
    // and be newer than the running build.
    return VersionRule::NewerThan(1007, {1, 0, 0, 6}, "Velquist");
}

// The literal is split after \x7f because the E that follows is a hexadecimal digit and would be
// read as part of the escape.
constexpr const char* kBuild = "\x7f"
                               "ELF a new build of the program, version 1007\n";

// The fixed files tie the check to minisign's own format. Where TestKey makes the signatures, a
// misreading shared by the signing and the checking code could go unnoticed.
TEST(UpdateSignatureTest, AcceptsSignaturesMadeByMinisignItself)
{
    const std::string data = VELQUIST_SOURCE_DIR "/tests/unit/update/data/";
    const std::string publicKey = ReadFile(VELQUIST_SOURCE_DIR "/tests/keys/test.pub");

    SignatureResult result
        = VerifyUpdateSignature(data + "signed.bin", ReadFile(data + "signed.bin.minisig"), publicKey, Newer1007());
    EXPECT_EQ(result.status, SignatureCheck::Ok);
    // The signed version comes back with the status, which lets SignatureCheckText name it in its
    // reasons.
    EXPECT_EQ(result.trustedVersion, (FileVersion {1, 0, 0, 7}));

    // The same key, unhashed: the legacy form is refused even though its signature is genuine.
    result = VerifyUpdateSignature(data + "signed.bin", ReadFile(data + "legacy.bin.minisig"), publicKey, Newer1007());
    EXPECT_EQ(result.status, SignatureCheck::LegacyAlgorithm);
}

TEST(UpdateSignatureTest, TableOfSignatures)
{
    const TestKey key;
    const TestKey other;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    // The file field has to equal the name given to the rule, Velquist, and not the name of the
    // download on disk, VelquistDownload.
    const std::string good = key.Sign(kBuild, "version=1.0.0.7 file=Velquist");

    struct Case {
        const char* name;
        std::string content; // the file as it arrives
        std::string signature;
        // The announced version in the same joined form, so 1007 stands for 1.0.0.7.
        int expected = 1007;
        int running = 1006; // written as the joined fields of 1.0.0.x
        SignatureCheck status;
    };
    // The cases also show which check speaks first. The two changed comments are announced with
    // the version they claim, 1009 and 2000, so that the version cannot be the reason for the
    // refusal. An older build announced as 1007 is a mismatch before it is not newer; to reach
    // NotNewer, the replayed builds are announced as what they are, 1006 and 1005. A foreign key
    // under the known key id passes the comparison of ids and fails at the signature.
    const Case cases[] = {
        {"genuine", kBuild, good, 1007, 1006, SignatureCheck::Ok},
        {"genuine, CRLF lines", kBuild, ReplaceAll(good, "\n", "\r\n"), 1007, 1006, SignatureCheck::Ok},
        {"further fields in the trusted comment", kBuild,
         key.Sign(kBuild, "version=1.0.0.7 channel=stable  file=Velquist"), 1007, 1006, SignatureCheck::Ok},
        {"tampered file", std::string(kBuild) + "!", good, 1007, 1006, SignatureCheck::BadSignature},
        {"truncated file", std::string(kBuild).substr(0, 10), good, 1007, 1006, SignatureCheck::BadSignature},
        {"empty file", "", good, 1007, 1006, SignatureCheck::BadSignature},
        {"another key", kBuild, other.Sign(kBuild, "version=1.0.0.7 file=Velquist"), 1007, 1006,
         SignatureCheck::OtherKey},
        {"another key under our key id", kBuild, other.Sign(kBuild, "version=1.0.0.7 file=Velquist", false, &key), 1007,
         1006, SignatureCheck::BadSignature},
        {"legacy algorithm", kBuild, key.Sign(kBuild, "version=1.0.0.7 file=Velquist", true), 1007, 1006,
         SignatureCheck::LegacyAlgorithm},
        {"trusted comment altered", kBuild,
         Replace(good, "version=1.0.0.7 file=Velquist", "version=1.0.0.9 file=Velquist"), 1009, 1006,
         SignatureCheck::BadGlobal},
        {"trusted comment taken from another signature", kBuild,
         Line(good, 0) + "\n" + Line(good, 1) + "\n" + Line(key.Sign("other", "version=2.0.0.0 file=Velquist"), 2)
             + "\n" + Line(key.Sign("other", "version=2.0.0.0 file=Velquist"), 3) + "\n",
         2000, 1006, SignatureCheck::BadGlobal},
        {"no version field", kBuild, key.Sign(kBuild, "timestamp:1700000000\tfile=Velquist"), 1007, 1006,
         SignatureCheck::NoVersion},
        {"no file field, as older releases were signed", kBuild, key.Sign(kBuild, "version=1.0.0.7"), 1007, 1006,
         SignatureCheck::NoFileName},
        {"another file's signature", kBuild, key.Sign(kBuild, "version=1.0.0.7 file=Velquist.exe"), 1007, 1006,
         SignatureCheck::OtherFile},
        {"a file name that only begins like this one", kBuild, key.Sign(kBuild, "version=1.0.0.7 file=Velquist2"), 1007,
         1006, SignatureCheck::OtherFile},
        {"file named twice", kBuild, key.Sign(kBuild, "version=1.0.0.7 file=Velquist file=Velquist"), 1007, 1006,
         SignatureCheck::NoFileName},
        {"version not a number", kBuild, key.Sign(kBuild, "version=1.0.0.7a file=Velquist"), 1007, 1006,
         SignatureCheck::NoVersion},
        {"version signed twice", kBuild, key.Sign(kBuild, "version=1.0.0.7 version=1.0.0.7 file=Velquist"), 1007, 1006,
         SignatureCheck::NoVersion},
        {"version other than announced", kBuild, good, 1008, 1006, SignatureCheck::VersionMismatch},
        {"replayed current build", kBuild, key.Sign(kBuild, "version=1.0.0.6 file=Velquist"), 1006, 1006,
         SignatureCheck::NotNewer},
        {"replayed older build", kBuild, key.Sign(kBuild, "version=1.0.0.5 file=Velquist"), 1005, 1006,
         SignatureCheck::NotNewer},
        {"older build announced as newer", kBuild, key.Sign(kBuild, "version=1.0.0.5 file=Velquist"), 1007, 1006,
         SignatureCheck::VersionMismatch},
        {"a bare number names no fields", kBuild, key.Sign(kBuild, "file=Velquist version=" + std::to_string(1007)),
         1007, 1006, SignatureCheck::NoVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, c.content);
        // Taking 1000 off leaves the last field: 1006 becomes 1.0.0.6. This works only for builds
        // of the form 1.0.0.x.
        const VersionRule rule
            = VersionRule::NewerThan(c.expected, {1, 0, 0, static_cast<unsigned>(c.running - 1000)}, "Velquist");
        const SignatureResult result = VerifyUpdateSignature(file, c.signature, key.PublicLine(), rule);
        EXPECT_EQ(result.status, c.status);
        // A refusal has to come with a text to show, and an accepted signature with none.
        EXPECT_EQ(SignatureCheckText(result, rule).empty(), c.status == SignatureCheck::Ok);
    }
}

// The build and the key are genuine throughout, so the status can only come from the form of the
// signature text.
TEST(UpdateSignatureTest, MalformedSignatureFilesAreRefused)
{
    const TestKey key;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    const std::string good = key.Sign(kBuild, "version=1.0.0.7 file=Velquist");
    const std::string sigLine = Line(good, 1);
    const std::string globalLine = Line(good, 3);

    // After the first two, each entry breaks one rule of the genuine text: four lines in their
    // order, exact prefixes, strict base64 with its padding, exact lengths, a known algorithm, a
    // limited size. Taking four characters off removes one whole base64 group, so the rest still
    // decodes and only the length gives it away: 100 characters for 74 bytes become 96 for 72.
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
    // The cases have no names, so the trace gives their position, counted from 0 for the empty
    // text.
    int index = 0;
    for (const std::string& signature : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(VerifyUpdateSignature(file, signature, key.PublicLine(), Newer1007()).status,
                  SignatureCheck::Malformed);
    }
}

TEST(UpdateSignatureTest, UnusableKeyOrFile)
{
    const TestKey key;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    const std::string good = key.Sign(kBuild, "version=1.0.0.7 file=Velquist");

    // A missing file has a status of its own, as nothing has been compared that could be called a
    // bad signature.
    EXPECT_EQ(VerifyUpdateSignature(dir / "missing", good, key.PublicLine(), Newer1007()).status,
              SignatureCheck::Unreadable);
    // Here only the key is spoiled: empty, cut short, too long, or with another algorithm mark.
    // The replacement hits that mark because the base64 line of a minisign key begins with RW.
    for (const std::string& publicKey :
         {std::string(), std::string("RWQ"), key.PublicLine() + "AAAA", Replace(key.PublicLine(), "RW", "RX")}) {
        EXPECT_EQ(VerifyUpdateSignature(file, good, publicKey, Newer1007()).status, SignatureCheck::BadPublicKey)
            << publicKey;
    }
    // The whole key file, as minisign -G writes it, is as good as its base64 line.
    const std::string keyFile = "untrusted comment: minisign public key 0\n" + key.PublicLine() + "\n";
    EXPECT_EQ(VerifyUpdateSignature(file, good, keyFile, Newer1007()).status, SignatureCheck::Ok);
}

TEST(UpdateSignatureTest, TheBuiltInKeyIsAMinisignKey)
{
    // Only the form is checked. A key that cannot be parsed would otherwise show up only at a real
    // check, where it makes even a genuine signature fail with BadPublicKey.
    EXPECT_TRUE(ParseMinisignPublicKey(config::kUpdatePublicKey).has_value());
}

TEST(UpdateSignatureTest, TrustedVersionFields)
{
    struct Case {
        const char* comment;
        std::optional<FileVersion> version;
    };
    // A version field is a word of its own, set off by blanks or tabs, with exactly four numbers
    // up to 65535. Leading zeros are allowed, so 01 reads as 1, but the six digits of 000007 are
    // refused although the value is small. A second version field spoils the comment even if it
    // cannot be read, because it would be open which of the two counts.
    const Case cases[] = {
        {"version=1.0.0.7", FileVersion {1, 0, 0, 7}},
        {"version=1.0.0.7 channel=stable", FileVersion {1, 0, 0, 7}},
        {"channel=stable\tversion=0.9.0.01", FileVersion {0, 9, 0, 1}},
        {"  version=65535.65535.65535.65535  ", FileVersion {65535, 65535, 65535, 65535}},
        {"", std::nullopt},
        {"version=", std::nullopt},
        {"version:1.0.0.9", std::nullopt},
        {"version=1007", std::nullopt},
        {"version=1.0.7", std::nullopt},
        {"version=1.0.0.7.1", std::nullopt},
        {"version=1.0.0.65536", std::nullopt},
        {"version=1.0.0.000007", std::nullopt},
        {"version=1..0.7", std::nullopt},
        {"version=-1.0.0.7", std::nullopt},
        {"version=+1.0.0.7", std::nullopt},
        {"version=1.0.0.7,", std::nullopt},
        {"Version=1.0.0.7", std::nullopt},
        {"myversion=1.0.0.7", std::nullopt},
        {"version=1.0.0.7 version=1.0.0.8", std::nullopt},
        {"version=1.0.0.7 version=x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrustedVersion(c.comment), c.version) << c.comment;
    }
}

// The install decisions order the four fields, never their joined digits: around each field's 9/10 edge the
// joined number says the opposite (1.0.0.10 gives 10010, more than 1.1.0.0's 1100).
TEST(UpdateSignatureTest, NothingOlderThanOrAsOldAsTheRunningBuildIsAccepted)
{
    const TestKey key;
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    WriteFile(file, kBuild);
    struct Case {
        FileVersion running;
        FileVersion signedAs;
        SignatureCheck status;
    };
    const Case cases[] = {
        {{1, 0, 0, 9}, {1, 0, 0, 10}, SignatureCheck::Ok},
        {{1, 0, 0, 10}, {1, 0, 0, 9}, SignatureCheck::NotNewer},
        {{1, 0, 0, 10}, {1, 0, 0, 10}, SignatureCheck::NotNewer},
        {{1, 0, 0, 10}, {1, 0, 0, 11}, SignatureCheck::Ok},
        {{1, 0, 0, 10}, {1, 1, 0, 0}, SignatureCheck::Ok},
        {{1, 1, 0, 0}, {1, 0, 0, 10}, SignatureCheck::NotNewer},
        {{1, 0, 9, 0}, {1, 0, 10, 0}, SignatureCheck::Ok},
        {{1, 0, 10, 0}, {1, 0, 9, 99}, SignatureCheck::NotNewer},
        {{1, 0, 10, 0}, {1, 1, 0, 0}, SignatureCheck::Ok},
        {{1, 9, 0, 0}, {1, 10, 0, 0}, SignatureCheck::Ok},
        {{1, 10, 0, 0}, {1, 9, 9, 9}, SignatureCheck::NotNewer},
        {{1, 10, 0, 0}, {2, 0, 0, 0}, SignatureCheck::Ok},
        {{9, 0, 0, 0}, {10, 0, 0, 0}, SignatureCheck::Ok},
        {{10, 0, 0, 0}, {9, 99, 99, 99}, SignatureCheck::NotNewer},
        {{2, 0, 0, 0}, {1, 10, 10, 10}, SignatureCheck::NotNewer},
    };
    for (const Case& c : cases) {
        const std::string signedAs = FormatFileVersion(c.signedAs);
        SCOPED_TRACE(FormatFileVersion(c.running) + " running, " + signedAs + " signed");
        const int announced = std::stoi(VersionIntegerText(FormatVersionText(c.signedAs)));
        const SignatureResult result
            = VerifyUpdateSignature(file, key.Sign(kBuild, "version=" + signedAs + " file=Velquist"), key.PublicLine(),
                                    VersionRule::NewerThan(announced, c.running, "Velquist"));
        EXPECT_EQ(result.status, c.status);
    }

    // The updater takes only the build signed as its very own version.
    const std::string signature = key.Sign(kBuild, "version=1.0.0.10 file=Velquist");
    EXPECT_EQ(VerifyUpdateSignature(file, signature, key.PublicLine(), VersionRule::Exactly({1, 0, 0, 10}, "Velquist"))
                  .status,
              SignatureCheck::Ok);
    for (const FileVersion own : {FileVersion {1, 0, 0, 9}, FileVersion {1, 0, 0, 11}, FileVersion {1, 0, 1, 0}}) {
        EXPECT_EQ(
            VerifyUpdateSignature(file, signature, key.PublicLine(), VersionRule::Exactly(own, "Velquist")).status,
            SignatureCheck::VersionMismatch);
    }
}

TEST(UpdateSignatureTest, ReasonsNameTheVersions)
{
    // The result is built by hand, as the text needs only its fields and the rule. One status
    // gives two sentences: under NewerThan the signed version is set against the announced one,
    // 1007 written as V1.007, and under Exactly against the program's own.
    SignatureResult result {SignatureCheck::VersionMismatch, {1, 0, 0, 5}, {}};
    EXPECT_EQ(SignatureCheckText(result, VersionRule::NewerThan(1007, {1, 0, 0, 6}, "Velquist")),
              "The update is signed as version 1.0.0.5, but V1.007 was announced.");
    EXPECT_EQ(SignatureCheckText(result, VersionRule::Exactly({1, 0, 0, 7}, "Velquist")),
              "The update is signed as version 1.0.0.5, but this is version 1.0.0.7.");
    // The announced 1006 agrees with the signed version, which leaves the comparison with the
    // running build as the reason.
    result = {SignatureCheck::NotNewer, {1, 0, 0, 6}, {}};
    EXPECT_EQ(SignatureCheckText(result, VersionRule::NewerThan(1006, {1, 0, 0, 6}, "Velquist")),
              "The update is signed as version 1.0.0.6, which is not newer than this program (1.0.0.6).");
}

// The staged copy lies in the install folder, whatever its name: a name outside the ANSI code page must be
// read through the wide path where the UTF-8 code page is off (Windows before 10 1903; this test program,
// which has no manifest).
TEST(UpdateSignatureTest, AFileInAFolderNamedOutsideTheAnsiCodePageIsChecked)
{
    const TestKey key;
    CTempDir dir;
    // Written as UTF-8 bytes, the name does not depend on the character set in which the compiler
    // reads the source.
    const std::string folder = dir / "\xe6\x9b\xb4\xe6\x96\xb0 \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1"; // 更新 Ωμέγα
    // FsPath is needed for the UTF-8 text: on Windows a plain narrow string would be read in the
    // ANSI code page and give a folder of another name.
    std::filesystem::create_directories(FsPath(folder));
    const std::string file = folder + "/VelquistDownload";
    WriteFile(file, kBuild);
    const SignatureResult result
        = VerifyUpdateSignature(file, key.Sign(kBuild, "version=1.0.0.7 file=Velquist"), key.PublicLine(), Newer1007());
    EXPECT_EQ(result.status, SignatureCheck::Ok);
}

TEST(UpdateSignatureTest, ReadsOnlySmallSignatureFiles)
{
    CTempDir dir;
    WriteFile(dir / "small.minisig", "text");
    // One byte above the limit is enough for a refusal. The content is not cut to size; the result
    // is nullopt, the same as for a missing file, so a caller cannot tell the two apart.
    WriteFile(dir / "large.minisig", std::string(kMaxSignatureFileSize + 1, 'x'));
    EXPECT_EQ(ReadSignatureFile(dir / "small.minisig"), "text");
    EXPECT_EQ(ReadSignatureFile(dir / "large.minisig"), std::nullopt);
    EXPECT_EQ(ReadSignatureFile(dir / "missing.minisig"), std::nullopt);
}

} // namespace
} // namespace velquist
