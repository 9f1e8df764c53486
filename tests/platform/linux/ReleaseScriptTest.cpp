/*
 * Runs the release script with a test signing key and checks the tree it publishes below ftp.
 * Release builds the command line and returns the exit status; the tests then read back the
 * version file, the programs and their signatures. Signatures go through VerifyUpdateSignature, so
 * script and verifying code have to agree on the version format and the file name. The tests are
 * skipped where minisign is missing.
 */
#include "TestPaths.h"
#include "support/TestSupport.h"
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velquist {
namespace {

using test::CTempDir;
using test::ReadFile;
using test::RunCommand;
using test::WriteFile;

const std::string kScript = VELQUIST_SOURCE_DIR "/tools/release.sh";
const std::string kTestKey = VELQUIST_SOURCE_DIR "/tests/keys/test.key";
const std::string kTestPublic = VELQUIST_SOURCE_DIR "/tests/keys/test.pub";

// The extra text is appended unquoted, so it can carry several options, and callers quote the
// paths in it themselves. The other values are put in single quotes, so they must not contain one.
// An empty build is still passed, as --build ''.
int Release(const std::string& build, const std::string& version, const std::string& out,
            const std::string& extra = std::string())
{
    // Starts as a failure, so a status that was not filled in cannot pass for success.
    int status = -1;
    RunCommand(kScript + " --build '" + build + "' --key '" + kTestKey + "' --version '" + version + "' --out '" + out
                   + "' " + extra + " >/dev/null 2>&1",
               &status);
    return status;
}

bool Exists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

TEST(ReleaseScriptTest, WritesASignedTreeThatTheProgramAccepts)
{
    if (!test::HaveProgram("minisign")) {
        GTEST_SKIP() << "minisign is not installed";
    }
    CTempDir dir;
    const std::string build = dir / "Velquist";
    WriteFile(build, std::string(30000, 'b'), 0755);
    const std::string www = dir / "www";

    struct Case {
        const char* version;
        const char* number;
        FileVersion fields;
    };
    for (const Case c : {Case {"1.0.0.7", "1007", {1, 0, 0, 7}}, Case {"1.0.10.0", "10100", {1, 0, 10, 0}},
                         Case {"0.9.00.1", "901", {0, 9, 0, 1}}}) {
        SCOPED_TRACE(c.version);
        ASSERT_EQ(Release(build, c.version, www, "--public-key '" + kTestPublic + "'"), 0);
        EXPECT_EQ(ReadFile(www + "/ftp/velquist.ver"), std::string(c.number) + "\n");
        EXPECT_EQ(ReadFile(www + "/ftp/bin/Velquist"), ReadFile(build));
        const std::string signature = ReadFile(www + "/ftp/bin/Velquist.minisig");
        // The signed comment carries the version as FormatFileVersion writes it from the fields,
        // not the text given to the script, which matters for 0.9.00.1.
        EXPECT_NE(signature.find("trusted comment: version=" + FormatFileVersion(c.fields) + " file=Velquist\n"),
                  std::string::npos);
        const SignatureResult result
            = VerifyUpdateSignature(www + "/ftp/bin/Velquist", signature, ReadFile(kTestPublic),
                                    VersionRule::NewerThan(std::stoi(c.number), {0, 9, 0, 0}, "Velquist"));
        EXPECT_EQ(result.status, SignatureCheck::Ok);
        EXPECT_EQ(result.trustedVersion, c.fields);
    }
}

TEST(ReleaseScriptTest, PublishesTheWindowsBuildWithItsOwnSignature)
{
    if (!test::HaveProgram("minisign")) {
        GTEST_SKIP() << "minisign is not installed";
    }
    CTempDir dir;
    const std::string build = dir / "Velquist";
    WriteFile(build, std::string(30000, 'b'), 0755);
    const std::string windowsBuild = dir / "Velquist.exe";
    // The content begins with MZ, as a Windows program does; the last test passes a file without
    // it as the Windows build and expects a refusal.
    WriteFile(windowsBuild, "MZ" + std::string(30000, 'w'), 0644);
    const std::string publicKey = "--public-key '" + kTestPublic + "'";

    const std::string both = dir / "both";
    ASSERT_EQ(Release(build, "1.0.0.7", both, publicKey + " --windows-build '" + windowsBuild + "'"), 0);
    EXPECT_EQ(ReadFile(both + "/ftp/velquist.ver"), "1007\n");
    for (const std::string name : {"Velquist", "Velquist.exe"}) {
        SCOPED_TRACE(name);
        const std::string published = both + "/ftp/bin/" + name;
        // The builds in the temporary folder have the same names as the published files, so one
        // name finds both.
        EXPECT_EQ(ReadFile(published), ReadFile(dir / name));
        EXPECT_EQ(VerifyUpdateSignature(published, ReadFile(published + ".minisig"), ReadFile(kTestPublic),
                                        VersionRule::NewerThan(1007, {1, 0, 0, 6}, name))
                      .status,
                  SignatureCheck::Ok);
        // Each build's signature names its own file: the other system's name is refused.
        const std::string other = name == "Velquist" ? "Velquist.exe" : "Velquist";
        EXPECT_EQ(VerifyUpdateSignature(published, ReadFile(published + ".minisig"), ReadFile(kTestPublic),
                                        VersionRule::NewerThan(1007, {1, 0, 0, 6}, other))
                      .status,
                  SignatureCheck::OtherFile);
    }

    const std::string windowsOnly = dir / "windows";
    // An empty build is accepted as long as a Windows build is given; the next test shows that
    // having neither is refused.
    ASSERT_EQ(Release("", "1.0.0.8", windowsOnly, publicKey + " --windows-build '" + windowsBuild + "'"), 0);
    EXPECT_EQ(ReadFile(windowsOnly + "/ftp/velquist.ver"), "1008\n");
    EXPECT_EQ(ReadFile(windowsOnly + "/ftp/bin/Velquist.exe"), ReadFile(windowsBuild));
    EXPECT_FALSE(Exists(windowsOnly + "/ftp/bin/Velquist"));
}

TEST(ReleaseScriptTest, PublishesNothingWhenSomethingIsWrong)
{
    if (!test::HaveProgram("minisign")) {
        GTEST_SKIP() << "minisign is not installed";
    }
    CTempDir dir;
    const std::string build = dir / "Velquist";
    WriteFile(build, "build", 0755);
    const std::string www = dir / "www";

    // Each call has one thing wrong. The refused versions have three fields, a letter in front,
    // zeros throughout, no dots, or a field above 65535.
    EXPECT_NE(Release(build, "1.0.7", www), 0);
    EXPECT_NE(Release(build, "v1007", www), 0);
    EXPECT_NE(Release(build, "0.0.0.0", www), 0);
    EXPECT_NE(Release(build, "1007", www), 0) << "a bare number cannot be ordered";
    EXPECT_NE(Release(build, "1.0.0.65536", www), 0);
    EXPECT_NE(Release(dir / "missing", "1.0.0.7", www), 0);
    EXPECT_NE(Release("", "1.0.0.7", www), 0); // no build at all
    EXPECT_NE(Release(build, "1.0.0.7", www, "--windows-build '" + build + "'"), 0); // not a Windows program
    // Signed with the test key, checked against the release key: refused.
    EXPECT_NE(Release(build, "1.0.0.7", www, "--public-key RWRxsxIfmqs+W1P8N2PjBRPi2L3wf9yknLm3aE9JFig86Fajc2rp9da5"),
              0);
    // The calls above share this output folder, so these checks at the end cover them together: a
    // file published by one of them would still be here.
    EXPECT_FALSE(Exists(www + "/ftp/velquist.ver"));
    EXPECT_FALSE(Exists(www + "/ftp/bin/Velquist"));
    // With -A hidden leftovers would be listed too. A folder that was not created also gives empty
    // output, because the error text is discarded.
    EXPECT_EQ(RunCommand("ls -A '" + www + "/ftp/bin' 2>/dev/null"), "");
}

} // namespace
} // namespace velquist
