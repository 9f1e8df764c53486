/*
 * Tests Linux file helpers against real files and processes: when a file counts as present, and
 * which folder serves for private temporary files. The second test steers that choice through
 * environment variables and puts XDG_RUNTIME_DIR back at the end.
 */
#include "platform/linux/FileSystem.h"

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
        // The child writes the ready file after opening the download, so waiting for its text
        // ensures the file is held before the check. Leaving the block destroys the holder, and
        // the file must then count as present again.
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
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    ::chmod(dir.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(PrivateTempFolder(), dir / "velquist/");
    struct stat info { };
    ASSERT_EQ(::stat((dir / "velquist").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700U);

    // A folder of that name that belongs to someone else is never used.
    if (::geteuid() == 0) {
        // Giving a folder away needs root, so other users skip this step.
        ASSERT_EQ(::chown((dir / "velquist").c_str(), 65534, 65534), 0);
        EXPECT_NE(PrivateTempFolder(), dir / "velquist/");
    }
    // Without a runtime folder, one under TMPDIR named after the user.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.Path().c_str(), 1);
    // For user id 1000 the folder is velquist-1000/ under TMPDIR.
    EXPECT_EQ(PrivateTempFolder(), dir / ("velquist-" + std::to_string(::getuid()) + "/"));
    unsetenv("TMPDIR");
    if (!saved.empty()) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
}

} // namespace
} // namespace velquist
