/*
 * Checks how the Linux system facts are derived from text: a distribution name from os-release, a
 * version from a kernel release string and memory figures from meminfo. The first three tests pass
 * set texts to static functions, so their expected values are exact. The last one reads the
 * running machine, whose values are not known beforehand, and so compares them with the same
 * functions or with bounds.
 */
#include "TestPaths.h"
#include "platform/linux/CLinuxSystemFacts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/utsname.h>

namespace velquist {
namespace {

std::string Fixture(const std::string& name)
{
    return test::ReadFile(std::string(VELQUIST_SOURCE_DIR) + "/tests/platform/linux/data/" + name);
}

TEST(LinuxSystemFacts, PrettyNameFromOsRelease)
{
    EXPECT_EQ(CLinuxSystemFacts::PrettyNameOf(Fixture("os-release-debian")), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(CLinuxSystemFacts::PrettyNameOf(Fixture("os-release-quoting")), "Example \"Quoted\" Linux $HOME \\ 1.0");
    // Adjacent single-quoted pieces join as in a shell, so 'It''s gives Its, while double quotes
    // and a backslash inside single quotes stay as they are.
    EXPECT_EQ(CLinuxSystemFacts::PrettyNameOf("PRETTY_NAME='It''s \"as is\" \\n'"), "Its \"as is\" \\n");
    EXPECT_EQ(CLinuxSystemFacts::PrettyNameOf("PRETTY_NAME=Plain\nID=x"), "Plain");
    EXPECT_EQ(CLinuxSystemFacts::PrettyNameOf("NAME=Other\n"), "Linux"); // the format's default
}

TEST(LinuxSystemFacts, KernelReleaseGivesMajorMinorAndPatch)
{
    const struct {
        const char* release;
        std::optional<int> major;
        int minor;
        int build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.146.1-microsoft-standard-WSL2", 5, 15, 146},
        {"4.19.112+", 4, 19, 112},
        {"6.8-rc1", 6, 8, 0},
        {"3", 3, 0, 0},
        {"", std::nullopt, 0, 0},
        {"linux-6.1", std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const auto version = CLinuxSystemFacts::ParseKernelRelease(c.release);
        ASSERT_EQ(version.has_value(), c.major.has_value()) << c.release;
        if (version) {
            EXPECT_EQ(version->major, *c.major) << c.release;
            EXPECT_EQ(version->minor, c.minor) << c.release;
            EXPECT_EQ(version->build, c.build) << c.release;
        }
    }
}

TEST(LinuxSystemFacts, MemoryFromMeminfoAndTheAddressSpaceLimit)
{
    const MemoryStatus memory = CLinuxSystemFacts::MemoryFrom(Fixture("meminfo"), 4ULL << 30, 1ULL << 30);
    EXPECT_EQ(memory.totalPhys, 8023412ULL * 1024);
    EXPECT_EQ(memory.availPhys, 5012304ULL * 1024);
    // In use are 8023412 - 5012304 = 3011108 kB, or 37.53 percent, which has to come out as 38 and
    // not be cut to 37.
    EXPECT_EQ(memory.memoryLoad, 38U);
    EXPECT_EQ(memory.totalPageFile, 2097148ULL * 1024);
    EXPECT_EQ(memory.availPageFile, 2090000ULL * 1024);
    EXPECT_EQ(memory.totalVirtual, 4ULL << 30);
    EXPECT_EQ(memory.availVirtual, 3ULL << 30);

    // Without MemAvailable (kernels before 3.14) free memory stands in; no limit means the whole address space.
    const MemoryStatus old = CLinuxSystemFacts::MemoryFrom(Fixture("meminfo-old-kernel"), std::nullopt, 1000);
    EXPECT_EQ(old.availPhys, 250000ULL * 1024);
    EXPECT_EQ(old.memoryLoad, 75U);
    EXPECT_GT(old.totalVirtual, 1ULL << 31);
    EXPECT_EQ(old.availVirtual, old.totalVirtual - 1000);

    // A process that already uses more than its limit has nothing left; an empty text gives zeros.
    EXPECT_EQ(CLinuxSystemFacts::MemoryFrom("", 100, 200).availVirtual, 0U);
    // With a total of zero there is nothing to divide by, so the load must be zero too.
    EXPECT_EQ(CLinuxSystemFacts::MemoryFrom("", 100, 200).memoryLoad, 0U);
}

TEST(LinuxSystemFacts, ReadsThisMachine)
{
    const CLinuxSystemFacts facts;
    struct utsname names { };
    ASSERT_EQ(::uname(&names), 0);
    const auto version = facts.Version();
    ASSERT_TRUE(version);
    EXPECT_EQ(version, CLinuxSystemFacts::ParseKernelRelease(names.release));
    if (test::ReadFile("/etc/os-release").find("PRETTY_NAME=") != std::string::npos) {
        EXPECT_EQ(facts.ProductName(), CLinuxSystemFacts::PrettyNameOf(test::ReadFile("/etc/os-release")));
    }
    const MemoryStatus memory = facts.Memory();
    EXPECT_GT(memory.totalPhys, 0U);
    EXPECT_LE(memory.availPhys, memory.totalPhys);
    EXPECT_LE(memory.memoryLoad, 100U);
    EXPECT_GT(memory.availVirtual, 0U);
    // Strictly less, because the running test already occupies part of its address space.
    EXPECT_LT(memory.availVirtual, memory.totalVirtual);
}

} // namespace
} // namespace velquist
