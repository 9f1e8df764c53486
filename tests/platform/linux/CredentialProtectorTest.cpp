/*
 * Exercises the sealing of credentials with a master key that lives either in a key file or in the
 * desktop's Secret Service. Several tests seal a text with one protector and open it with another
 * of the same settings, so that the key has to travel through its storage place. Others damage the
 * values, loosen permissions, lock or stop the keyring, and let several processes make the key at
 * once. For that last case the program starts itself again, and a static initializer turns the new
 * process into a sealer before any test runs.
 */
#include "base/Base64.h"
#include "platform/linux/CSodiumCredentialProtector.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "update/CredentialForms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace velquist {
namespace {

using Protector = CSodiumCredentialProtector;
using Status = ICredentialProtector::Status;

// Permission bits of the path itself: lstat does not follow a link, and the mask drops the file
// type and the setuid, setgid and sticky bits.
unsigned Mode(const std::string& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777U;
}

class CredentialProtectorTest : public ::testing::Test {
protected:
    // The false keeps the protector away from the Secret Service, so the key goes to
    // credential.key in the given folder, which need not exist yet.
    Protector::Settings KeyFileOnly() { return {m_dir / "data/velquist", false}; }

    test::CTempDir m_dir;
};

TEST_F(CredentialProtectorTest, KeyFileIsMadePrivateAndServesLaterRuns)
{
    Protector first(KeyFileOnly());
    const auto sealed = first.Protect("proxy-pass");
    ASSERT_EQ(sealed.status, Status::Ok);
    EXPECT_EQ(first.Place(), Protector::KeyPlace::KeyFile);
    EXPECT_EQ(Mode(m_dir / "data/velquist"), 0700U);
    EXPECT_EQ(Mode(m_dir / "data/velquist/credential.key"), 0600U);
    EXPECT_EQ(std::filesystem::file_size(m_dir / "data/velquist/credential.key"), 32U);

    // A second object shares no memory with the first, so it can open the value only with the key
    // read back from the file.
    Protector later(KeyFileOnly());
    const auto opened = later.Unprotect(sealed.bytes);
    EXPECT_EQ(opened.status, Status::Ok);
    EXPECT_EQ(opened.bytes, "proxy-pass");
    EXPECT_NE(first.Protect("proxy-pass").bytes, sealed.bytes); // a fresh nonce every time
}

// Refusal has to cover both directions: a new key made in place of the refused one would leave the
// values sealed earlier unreadable for good.
TEST_F(CredentialProtectorTest, AKeyOthersCanReadIsRefusedAndNeverReplaced)
{
    Protector first(KeyFileOnly());
    const auto sealed = first.Protect("pw");
    const std::string key = m_dir / "data/velquist/credential.key";
    const std::string before = test::ReadFile(key);
    // Each round loosens one mode and puts it back at its end, first the file at 0640, then the
    // folder at 0750, so the second refusal is due to the folder alone.
    for (const auto& [path, mode] : {std::pair {key, 0640U}, std::pair {m_dir / "data/velquist", 0750U}}) {
        ::chmod(path.c_str(), mode);
        Protector refused(KeyFileOnly());
        EXPECT_EQ(refused.Unprotect(sealed.bytes).status, Status::KeyUnavailable) << path;
        EXPECT_EQ(refused.Protect("pw").status, Status::KeyUnavailable) << path;
        EXPECT_TRUE(test::ReadFile(key) == before);
        ::chmod(path.c_str(), path == key ? 0600U : 0700U);
    }
    // The mode is right here, so the refusal is due to the content, five bytes where a key file
    // has 32.
    test::WriteFile(key, "short", 0600);
    EXPECT_EQ(Protector(KeyFileOnly()).Protect("pw").status, Status::KeyUnavailable);
    EXPECT_EQ(test::ReadFile(key), "short");
}

TEST_F(CredentialProtectorTest, TamperedAndTruncatedValuesNeverOpen)
{
    Protector::Key key {};
    key[0] = 7;
    Protector protector(key);
    const std::string sealed = protector.Protect("secret").bytes;
    ASSERT_EQ(protector.Unprotect(sealed).bytes, "secret");
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string altered = sealed;
        // Flipping the lowest bit changes the byte whatever its value, and every position is
        // tried, so no part of the sealed value goes unchecked.
        altered[i] = static_cast<char>(altered[i] ^ 0x01);
        EXPECT_NE(protector.Unprotect(altered).status, Status::Ok) << i;
        EXPECT_EQ(protector.Unprotect(sealed.substr(0, i)).status, Status::Invalid) << i;
    }
    Protector::Key otherKey {};
    EXPECT_EQ(Protector(otherKey).Unprotect(sealed).status, Status::Invalid);

    // Through the stored form: such values read as the earlier form, without a crash.
    const std::string stored = ProtectCredential(protector, "secret").value();
    EXPECT_EQ(UnprotectCredential(protector, stored), "secret");
    for (const std::string& bad :
         {stored.substr(0, stored.size() - 4), stored.substr(4), EncodeBase64(sealed.substr(0, sealed.size() - 1))}) {
        std::string expected = ScrambleCredential(bad);
        // The expected text stops at the first NUL. Without one, find returns npos and min keeps
        // the full size; with a NUL at index 3, three characters remain.
        expected.resize(std::min(expected.size(), expected.find('\0')));
        EXPECT_EQ(UnprotectCredential(protector, bad), expected);
    }
}

// The Secret Service of a real gnome-keyring-daemon on a private session bus, unlocked with a password on stdin.
TEST_F(CredentialProtectorTest, MasterKeyLivesInAnUnlockedKeyringAndIsNeverReplaced)
{
    if (!test::HaveProgram("gnome-keyring-daemon")) {
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    }
    test::CDbusDaemon bus("session");
    ASSERT_TRUE(bus.Ok());
    const std::string runtime = m_dir / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // The same map goes to the daemon and to this process, so both meet on the private bus and
    // keep their files in the temporary folder.
    const std::map<std::string, std::optional<std::string>> env {{"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                                                                 {"XDG_RUNTIME_DIR", runtime},
                                                                 {"XDG_DATA_HOME", m_dir / "data"},
                                                                 {"HOME", m_dir.Path()},
                                                                 {"DISPLAY", std::nullopt}};
    const test::CScopedEnvironment scopedEnv(env);
    test::CChildProcess keyring({{"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                 env,
                                 m_dir / "keyring.out",
                                 m_dir / "keyring.err",
                                 "test-password\n",
                                 true});
    // The daemon is not on the bus the moment it starts, so the ping is repeated until it
    // succeeds; status begins at 1 so that a command that sets nothing counts as a failure.
    ASSERT_TRUE(test::WaitFor(
        [] {
            int status = 1;
            test::RunCommand("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                             "/org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1",
                             &status);
            return status == 0;
        },
        std::chrono::milliseconds(15000)))
        << test::ReadFile(m_dir / "keyring.err");

    const Protector::Settings settings {m_dir / "data/velquist", true};
    Protector first(settings);
    const auto sealed = first.Protect("pw");
    ASSERT_EQ(sealed.status, Status::Ok);
    EXPECT_EQ(first.Place(), Protector::KeyPlace::SecretService);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "data/velquist/credential.key"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "data/velquist/credential.keyring"));

    Protector second(settings);
    EXPECT_EQ(second.Unprotect(sealed.bytes).bytes, "pw");

    // A locked keyring is not "no key": nothing is made in its place.
    int status = 1;
    test::RunCommand("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                     "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login "
                     ">/dev/null 2>&1",
                     &status);
    ASSERT_EQ(status, 0);
    // A new object has no key yet and must ask the locked keyring for it.
    Protector locked(settings);
    EXPECT_EQ(locked.Unprotect(sealed.bytes).status, Status::KeyUnavailable);
    EXPECT_EQ(locked.Protect("pw").status, Status::KeyUnavailable);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "data/velquist/credential.key"));

    // Nor is an unreachable one.
    keyring.Terminate();
    // No service answers on the bus now, as in the next test, but this folder has already been
    // used with a keyring, so falling back to a key file would make a second key.
    Protector unreachable(settings);
    EXPECT_EQ(unreachable.Protect("pw").status, Status::KeyUnavailable);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "data/velquist/credential.key"));
}

// The folder is new here and the bus has no keyring behind it, so the first Protect may make a key
// file even though the settings allow the Secret Service.
TEST_F(CredentialProtectorTest, WithoutAnySecretServiceTheKeyFileIsUsed)
{
    test::CDbusDaemon bus("session");
    ASSERT_TRUE(bus.Ok());
    const test::CScopedEnv scopedBus("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    Protector protector({m_dir / "data/velquist", true});
    EXPECT_EQ(protector.Protect("pw").status, Status::Ok);
    EXPECT_EQ(protector.Place(), Protector::KeyPlace::KeyFile);
}

// The child side of the next test, run before any test when this program is started as a sealer: waits for
// the start signal, then seals a text with the key it finds or makes, and ends.
const bool kRanAsSealer = [] {
    const char* folder = std::getenv("VELQUIST_SEALER_FOLDER");
    if (folder == nullptr) {
        return false;
    }
    const std::string go = std::getenv("VELQUIST_SEALER_GO");
    while (!std::filesystem::exists(go)) {
        std::this_thread::yield();
    }
    Protector protector({folder, false});
    const auto sealed = protector.Protect("sealed by a child");
    if (sealed.status == Status::Ok) {
        test::WriteFile(std::getenv("VELQUIST_SEALER_OUT"), EncodeBase64(sealed.bytes));
    }
    // Ends the process during static initialization, before main, so a child never runs the tests;
    // the exit code tells the parent if the sealing worked.
    std::_Exit(sealed.status == Status::Ok ? 0 : 1);
}();

// Processes that make the key at once end up with one key: every one of them sealed with the key on disk.
TEST_F(CredentialProtectorTest, ProcessesMakingTheKeyAtOnceAgreeOnIt)
{
    constexpr int kChildren = 6;
    for (int round = 0; round < 4; ++round) {
        const std::string base = m_dir / ("round" + std::to_string(round));
        std::filesystem::create_directories(base);
        std::vector<std::unique_ptr<test::CChildProcess>> children;
        for (int i = 0; i < kChildren; ++i) {
            // /proc/self/exe starts this test program again; the environment makes it a sealer.
            children.push_back(std::make_unique<test::CChildProcess>(
                test::CChildProcess::Options {{"/proc/self/exe"},
                                              {{"VELQUIST_SEALER_FOLDER", base + "/velquist"},
                                               {"VELQUIST_SEALER_GO", base + "/go"},
                                               {"VELQUIST_SEALER_OUT", base + "/out" + std::to_string(i)}},
                                              "/dev/null",
                                              "",
                                              {},
                                              true}));
        }
        // Gives the children time to reach their wait loop, so that they start nearly together. A
        // late one still finds the go file and only makes the race less tight.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        test::WriteFile(base + "/go", "");
        for (auto& child : children) {
            const auto status = child->Wait(std::chrono::seconds(30));
            ASSERT_TRUE(status && *status == 0);
        }
        // Reads the key that ended up on disk; a value that a child had sealed with a key of its
        // own would fail to open here.
        Protector reader({base + "/velquist", false});
        for (int i = 0; i < kChildren; ++i) {
            const auto bytes = DecodeBase64(test::ReadFile(base + "/out" + std::to_string(i)));
            ASSERT_TRUE(bytes);
            const auto opened = reader.Unprotect(*bytes);
            EXPECT_EQ(opened.status, Status::Ok) << "round " << round << ", child " << i;
            EXPECT_EQ(opened.bytes, "sealed by a child");
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(base + "/velquist")) {
            ++files;
        }
        EXPECT_EQ(files, 1U) << "no staging file is left behind";
    }
}

} // namespace
} // namespace velquist
