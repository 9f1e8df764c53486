#include "platform/linux/FileSystem.h"

#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CChildProcess;
using test::CTempDir;

TEST(FileSystem, FileExistsOnlyForAFileNobodyElseHoldsOpen)
{
    CTempDir dir;
    const std::string file = dir / "VelquistDownload";
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.Path()));
    test::WriteFile(file, "x", 0755);
    EXPECT_TRUE(FileExists(file));
    {
        CChildProcess holder(
            {{"python3", "-c",
              "import sys, time\nf = open(sys.argv[1], 'rb')\nopen(sys.argv[1] + '.ready', 'w').write('x')\n"
              "time.sleep(30)",
              file},
             {},
             "",
             "",
             {},
             true});
        ASSERT_TRUE(test::WaitFor([&] { return !test::ReadFile(file + ".ready").empty(); }, 10s));
        EXPECT_FALSE(FileExists(file));
    }
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(DeleteFileAt(file));
    EXPECT_FALSE(FileExists(file));
}

TEST(FileSystem, PrivateTempFolderIsPerUserAndClosed)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0700);
    const test::CScopedEnvironment env({{"XDG_RUNTIME_DIR", dir.Path()}, {"TMPDIR", dir.Path()}});
    EXPECT_EQ(PrivateTempFolder(), dir / "velquist/");
    struct stat info { };
    ASSERT_EQ(::stat((dir / "velquist").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);

    // A folder of that name that belongs to someone else is never used.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "velquist").c_str(), 65534, 65534), 0);
        EXPECT_NE(PrivateTempFolder(), dir / "velquist/");
    }
    // Without a runtime folder, one under TMPDIR named after the user.
    const test::CScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(PrivateTempFolder(), dir / ("velquist-" + std::to_string(::getuid()) + "/"));
}

// Only the program's own subfolder is created and judged; a folder found there that someone else owns, that
// others can open or that is a link is refused (the next place is tried), and nothing is ever chmodded.
TEST(FileSystem, PrivateTempFolderNeverChangesAFolderItDidNotMake)
{
    CTempDir runtime;
    CTempDir tmp;
    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0755), 0);
    test::CScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Path());
    test::CScopedEnv tmpdir("TMPDIR", tmp.Path());
    const std::string fallback = tmp / ("velquist-" + std::to_string(::getuid()) + "/");
    const auto modeOf = [](const std::string& path) {
        struct stat info { };
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0U;
    };

    EXPECT_EQ(PrivateTempFolder(), runtime / "velquist/");
    EXPECT_EQ(modeOf(runtime.Path()), 0755U);

    ASSERT_EQ(::chmod((runtime / "velquist").c_str(), 0750), 0);
    EXPECT_EQ(PrivateTempFolder(), fallback);
    EXPECT_EQ(modeOf(runtime / "velquist"), 0750U);

    ASSERT_EQ(::rmdir((runtime / "velquist").c_str()), 0);
    ASSERT_EQ(::symlink(tmp.Path().c_str(), (runtime / "velquist").c_str()), 0);
    EXPECT_EQ(PrivateTempFolder(), fallback);

    ASSERT_EQ(::rmdir(fallback.c_str()), 0);
    ASSERT_EQ(::symlink(runtime.Path().c_str(), fallback.substr(0, fallback.size() - 1).c_str()), 0);
    EXPECT_EQ(PrivateTempFolder(), "") << "a link where the folder should be";
}

// Another local user who made /tmp/velquist-<uid> first gets nothing: there is no private folder at all.
TEST(FileSystem, PrivateTempFolderMadeFirstByAnotherUserIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    CTempDir tmp;
    const test::CScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    test::CScopedEnv tmpdir("TMPDIR", tmp.Path());
    const std::string squatted = tmp / ("velquist-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(squatted.c_str(), 0700), 0);
    ASSERT_EQ(::chown(squatted.c_str(), 4242, 4242), 0);
    EXPECT_EQ(PrivateTempFolder(), "");
    ASSERT_EQ(::chmod(squatted.c_str(), 0777), 0);
    EXPECT_EQ(PrivateTempFolder(), "");
}

} // namespace
} // namespace velquist
