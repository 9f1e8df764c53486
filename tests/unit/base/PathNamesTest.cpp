#include "base/PathNames.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(PathNamesTest, FullPathsAndFolderParts)
{
    const struct {
        const char* path;
        bool absolute;
        const char* folder;
        const char* name;
    } cases[] = {
        {"Velquist", false, "", "Velquist"},
        {"", false, "", ""},
        {"~/bin/", false, "~/bin/", ""},
#ifdef _WIN32
        {"C:\\Program Files\\Velquist\\Velquist.exe", true, "C:\\Program Files\\Velquist\\", "Velquist.exe"},
        {"c:/Users/J\xC3\xB6rg/Velquist.exe", true, "c:/Users/J\xC3\xB6rg/", "Velquist.exe"},
        {"\\\\server\\share\\Velquist.exe", true, "\\\\server\\share\\", "Velquist.exe"},
        {"C:Velquist.exe", false, "", "C:Velquist.exe"},
        {"\\Velquist.exe", false, "\\", "Velquist.exe"},
        // No drive: relative to the current drive, so not a full path.
        {"/opt/velquist/Velquist", false, "/opt/velquist/", "Velquist"},
#else
        {"/opt/velquist/Velquist", true, "/opt/velquist/", "Velquist"},
        {"dir\\Velquist", false, "", "dir\\Velquist"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FileNameOf(c.path), c.name);
    }
}

TEST(PathNamesTest, Utf8NamesSurviveTheFilesystemPath)
{
    const std::string name = "Programme \xC3\xA4\xE6\x97\xA5/Velquist";
    EXPECT_EQ(Utf8Path(FsPath(name)), name);
    EXPECT_EQ(Utf8Path(FsPath(name).filename()), "Velquist");
}

} // namespace
} // namespace velquist
