/*
 * Checks the store that keeps registry-style keys in INI files below one directory. Each test
 * gives a CIniRegistryStore a temporary directory of its own, writes through the store or places
 * damaged, unreadable or odd files there, and reads back. The last two tests need other processes:
 * StartWriter starts this same program again with environment variables set, and the initialiser
 * of g_writerExit turns that copy into a writer before main runs. They show that writers running
 * together keep each other's values and that a killed writer leaves a readable file.
 */
#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CChildProcess;
using test::CTempDir;

// Turns any status other than kStoreOk into "(absent)", so a value too long for size looks like a
// missing one; tests that need the difference call QueryValue themselves.
std::string Read(IRegistryStore& store, std::string_view key, std::string_view name, std::size_t size = 32768)
{
    std::string buffer(size, '\0');
    if (store.QueryValue(key, name, buffer.data(), size) != kStoreOk) {
        return "(absent)";
    }
    return std::string(buffer.c_str());
}

TEST(IniRegistryStore, KeysMapToFilesAndSections)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    ASSERT_EQ(store.SetDword(kSettingsKey, kCheckWarn, 2), kStoreOk);
    ASSERT_EQ(store.SetString(kSettingsKey, kEditWarn, "35"), kStoreOk);
    ASSERT_EQ(store.SetString(kProxyKey, kProxyUsername, "djAxAbc="), kStoreOk);
    // The part after Software names the directory, the next one the file and the last one the
    // section, so this value ends up in Velquist/Velquist.conf under [Velquist].
    ASSERT_EQ(store.SetString("Software\\Velquist\\Velquist\\Velquist", kLastDirectory, "/home/a/b c"), kStoreOk);

    EXPECT_NE(test::ReadFile(dir / "Brellik/Velquist.conf").find("CheckWarn=2"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir / "Brellik/Proxy.conf").find("ProxyUsername"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir / "Velquist/Velquist.conf").find("[Velquist]"), std::string::npos);

    unsigned char number[4] = {};
    ASSERT_EQ(store.QueryValue(kSettingsKey, kCheckWarn, reinterpret_cast<char*>(number), 4), kStoreOk);
    // The four bytes hold the number lowest byte first, so 2 shows up in number[0].
    EXPECT_EQ(number[0], 2);
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "35");
    EXPECT_EQ(Read(store, "Software\\Velquist\\Velquist\\Velquist", kLastDirectory), "/home/a/b c");
    EXPECT_EQ(Read(store, "Software\\Velquist\\Velquist\\Brellik", kLastDirectory), "(absent)");
}

TEST(IniRegistryStore, FreshUserAndOversizedValuesReadAsAbsent)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "(absent)");
    char number[4] = {1, 1, 1, 1};
    EXPECT_EQ(store.QueryValue(kSettingsKey, kCheckWarn, number, 4), kStoreNotFound);
    // A number the store cannot hold is absent, never the number it wraps to (2 to the 32nd plus 1 would be 1).
    for (const char* text : {"4294967297", "-1", "2x"}) {
        // Stored as text and asked for as a number: the whole text has to parse, so "2x" is
        // refused and not read as 2.
        store.SetString(kSettingsKey, kCheckWarn, text);
        EXPECT_EQ(store.QueryValue(kSettingsKey, kCheckWarn, number, 4), kStoreNotFound) << text;
    }

    store.SetString(kSettingsKey, kEditWarn, "1234567890");
    char small[10] = {};
    // Ten digits and the closing NUL need 11 bytes. The buffer of 10 must be reported as too small
    // and left untouched, with no cut-off text in it.
    EXPECT_EQ(store.QueryValue(kSettingsKey, kEditWarn, small, sizeof small), kStoreMoreData);
    EXPECT_EQ(std::string(small, sizeof small), std::string(10, '\0'));
}

TEST(IniRegistryStore, UnsafeOrForeignKeysAreRefused)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    // In turn: a part that climbs out with "..", a part with a slash in it, a root other than
    // Software, and a key with too few parts.
    for (const char* key :
         {"Software\\..\\x\\", "Software\\a/b\\c\\", "System\\Brellik\\Velquist\\", "Software\\Brellik\\"}) {
        EXPECT_NE(store.SetString(key, "v", "x"), kStoreOk) << key;
    }
    EXPECT_EQ(test::RunCommand("find " + dir.Path() + " -type f | wc -l"), "0\n");
}

TEST(IniRegistryStore, DamagedFileReadsAsAbsentAndIsKeptBeforeAWrite)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    store.SetString(kSettingsKey, kRunLocation, "/opt/velquist/");
    const std::string file = dir / "Brellik/Velquist.conf";
    // The RunLocation line is intact by itself; the unclosed section header and the garbage make
    // the store reject the file as a whole.
    const std::string damaged = "[General\nRunLocation=/opt/velquist/\n\x01\xff\xfe garbage [[[\n";
    test::WriteFile(file, damaged);

    EXPECT_EQ(Read(store, kSettingsKey, kRunLocation), "(absent)");
    ASSERT_EQ(store.SetString(kSettingsKey, kEditWarn, "30"), kStoreOk);
    EXPECT_EQ(test::ReadFile(file + ".damaged"), damaged);
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "30");
}

TEST(IniRegistryStore, UnreadableFileIsNotOverwritten)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    store.SetString(kSettingsKey, kRunLocation, "/opt/velquist/");
    const std::string file = dir / "Brellik/Velquist.conf";
    ::chmod(file.c_str(), 0200);
    EXPECT_EQ(Read(store, kSettingsKey, kRunLocation), "(absent)");
    // The write has to fail, because a file rewritten without having been read would lose
    // RunLocation.
    EXPECT_NE(store.SetString(kSettingsKey, kEditWarn, "30"), kStoreOk);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(Read(store, kSettingsKey, kRunLocation), "/opt/velquist/");
}

// Values are read back exactly as QSettings wrote them, whatever characters they hold.
TEST(IniRegistryStore, ValuesReadBackAsWritten)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    const std::string section = "Software\\Velquist\\Velquist\\Velquist";
    // Among these is text with a meaning in INI files: commas make lists, semicolons start
    // comments, a leading @ marks typed values in QSettings, and outer blanks are lost without
    // quotes.
    const char* values[] = {"plain",
                            "/home/a/b c/",
                            "  leading and trailing  ",
                            "a,b, c",
                            "semi;colon = equals",
                            "quote \" and back\\slash",
                            "@at the start",
                            "@@two",
                            "line\nbreak\ttab",
                            "0x41\x01 7",
                            "Grüße \u2603 日本",
                            "djAxAbc+/=="};
    int n = 0;
    for (const char* value : values) {
        const std::string name = "Value " + std::to_string(n++);
        ASSERT_EQ(store.SetString(kSettingsKey, name, value), kStoreOk);
        ASSERT_EQ(store.SetString(section, name, value), kStoreOk);
        EXPECT_EQ(Read(store, kSettingsKey, name), value);
        EXPECT_EQ(Read(store, section, name), value);
    }
    EXPECT_EQ(Read(store, kSettingsKey, "Value 99"), "(absent)");
}

// Start-up reads settings: a FIFO there must not stall it, and a huge file must not be read at every access.
TEST(IniRegistryStore, OnlyARegularFileOfSaneSizeIsRead)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    ASSERT_EQ(store.SetString(kSettingsKey, kEditWarn, "30"), kStoreOk);
    ASSERT_EQ(store.SetString(kProxyKey, kProxyUsername, "user"), kStoreOk);
    const std::string file = dir / "Brellik/Velquist.conf";

    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a FIFO for reading can block until a writer appears, so the read runs on its own
    // thread and gets five seconds.
    auto read = std::async(std::launch::async, [&] { return Read(store, kSettingsKey, kEditWarn); });
    if (read.wait_for(5s) != std::future_status::ready) {
        // Needed before leaving the test: the destructor of a future from std::async waits for its
        // thread and would hang here.
        test::WriteFile(file, ""); // opens the FIFO for writing, which lets the stalled read go on
        FAIL() << "reading stalled on a FIFO";
    }
    EXPECT_EQ(read.get(), "(absent)");
    EXPECT_NE(store.SetString(kSettingsKey, kEditWarn, "40"), kStoreOk);
    ASSERT_EQ(::unlink(file.c_str()), 0);

    // Valid INI text: one comment line of 20 MiB follows the value, so size alone is what keeps
    // EditWarn=50 from being read.
    const std::string huge = "[General]\nEditWarn=50\n" + std::string(20 * 1024 * 1024, ';') + "\n";
    test::WriteFile(file, huge);
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "(absent)");
    // Nothing but a read has happened since the file was written, so it is the read that sets the
    // oversized file aside.
    EXPECT_EQ(test::ReadFile(file + ".damaged").size(), huge.size());
    EXPECT_EQ(Read(store, kProxyKey, kProxyUsername), "user");
    ASSERT_EQ(store.SetString(kSettingsKey, kEditWarn, "60"), kStoreOk);
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "60");
}

// The child side of the two-process tests (see StartWriter): this program started again with
// VELQUIST_WRITER_DIR set writes values in a loop and ends before any test is run or listed.
[[maybe_unused]] const int g_writerExit = [] {
    const char* dir = std::getenv("VELQUIST_WRITER_DIR");
    if (dir == nullptr) {
        return 0;
    }
    CIniRegistryStore store(dir);
    const std::string prefix = std::getenv("VELQUIST_WRITER_PREFIX");
    const int count = std::atoi(std::getenv("VELQUIST_WRITER_COUNT"));
    const std::string payload(512, 'x');
    for (int i = 0; i < count || count == 0; ++i) {
        // Names repeat after 50 writes, which bounds the file, and the counter in front of the
        // payload shows which write came last.
        if (store.SetString(kSettingsKey, prefix + std::to_string(i % 50), std::to_string(i) + payload) != kStoreOk) {
            // _Exit ends the process in the middle of static initialisation without running
            // destructors or exit handlers; the status tells the parent that a write failed.
            std::_Exit(1);
        }
    }
    std::_Exit(0);
}();

std::unique_ptr<CChildProcess> StartWriter(const std::string& dir, const std::string& prefix, int count)
{
    return std::make_unique<CChildProcess>(CChildProcess::Options {{"/proc/self/exe"},
                                                                   {{"VELQUIST_WRITER_DIR", dir},
                                                                    {"VELQUIST_WRITER_PREFIX", prefix},
                                                                    {"VELQUIST_WRITER_COUNT", std::to_string(count)}},
                                                                   "/dev/null",
                                                                   "",
                                                                   {},
                                                                   true});
}

TEST(IniRegistryStore, TwoProcessesWritingAtOnceLoseNothing)
{
    CTempDir dir;
    auto a = StartWriter(dir.Path(), "A", 120);
    auto b = StartWriter(dir.Path(), "B", 120);
    const auto statusA = a->Wait(120s);
    const auto statusB = b->Wait(120s);
    ASSERT_TRUE(statusA && statusB);
    EXPECT_EQ(*statusA, 0);
    EXPECT_EQ(*statusB, 0);
    CIniRegistryStore store(dir.Path());
    // With 120 writes over 50 names, the last value of each name comes from i = 70 to 119: A0 is
    // written at 0, 50 and 100 and must hold 100, A20 at 20 and 70 and must hold 70.
    for (int i = 70; i < 120; ++i) {
        const std::string expected = std::to_string(i) + std::string(512, 'x');
        EXPECT_EQ(Read(store, kSettingsKey, "A" + std::to_string(i % 50)), expected);
        EXPECT_EQ(Read(store, kSettingsKey, "B" + std::to_string(i % 50)), expected);
    }
}

TEST(IniRegistryStore, KillDuringAWriteLeavesAWholeFile)
{
    CTempDir dir;
    CIniRegistryStore store(dir.Path());
    ASSERT_EQ(store.SetString(kSettingsKey, kRunLocation, "/opt/velquist/"), kStoreOk);
    for (int round = 0; round < 8; ++round) {
        auto writer = StartWriter(dir.Path(), "K", 0);
        // Runs from 30 to 149 ms over the eight rounds, so that the kills fall at different points
        // of the writer's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(writer->Pid(), SIGKILL);
        writer->Wait(10s);
        EXPECT_EQ(Read(store, kSettingsKey, kRunLocation), "/opt/velquist/") << "round " << round;
        const std::string k0 = Read(store, kSettingsKey, "K0");
        // Absent if the writer died before its first write; otherwise at least one digit and the
        // 512 payload bytes, since a shorter value would be a torn one.
        EXPECT_TRUE(k0 == "(absent)" || k0.size() > 512) << "round " << round;
    }
    // A stale lock file from the killed writer does not stop the next write.
    EXPECT_EQ(store.SetString(kSettingsKey, kEditWarn, "45"), kStoreOk);
    EXPECT_EQ(Read(store, kSettingsKey, kEditWarn), "45");
}

} // namespace
} // namespace velquist
