/*
 * Checks the helpers that cut a path into folder, name and extension as plain text, and the way
 * UTF-8 names pass through a filesystem path.
 */
#include "base/PathNames.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

TEST(PathNamesTest, FullPathsAndFolderParts)
{
    // The folder keeps its closing separator and the parent drops it, repeated ones included,
    // unless that would leave a root empty: "/Velquist" has the parent "/". An extension starts at
    // the last dot, and a leading dot starts none. The backslash separates just on Windows, where
    // "C:Velquist.exe" has no separator and so stays whole as a name.
    const struct {
        const char* path;
        bool absolute;
        const char* folder;
        const char* name;
        const char* parent;
        const char* extension;
    } cases[] = {
        {"Velquist", false, "", "Velquist", "", ""},
        {"", false, "", "", "", ""},
        {"~/bin/", false, "~/bin/", "", "~/bin", ""},
        {".hidden", false, "", ".hidden", "", ""},
        {"a.b/c.tar.gz", false, "a.b/", "c.tar.gz", "a.b", ".gz"},
#ifdef _WIN32
        {"C:\\Program Files\\Velquist\\Velquist.exe", true, "C:\\Program Files\\Velquist\\", "Velquist.exe",
         "C:\\Program Files\\Velquist", ".exe"},
        {"c:/Users/J\xC3\xB6rg/Velquist.EXE", true, "c:/Users/J\xC3\xB6rg/", "Velquist.EXE", "c:/Users/J\xC3\xB6rg",
         ".EXE"},
        {"\\\\server\\share\\Velquist.exe", true, "\\\\server\\share\\", "Velquist.exe", "\\\\server\\share", ".exe"},
        {"C:Velquist.exe", false, "", "C:Velquist.exe", "", ".exe"},
        {"\\Velquist.exe", false, "\\", "Velquist.exe", "\\", ".exe"},
        {"C:\\Velquist.exe", true, "C:\\", "Velquist.exe", "C:\\", ".exe"},
        // No drive: relative to the current drive, so not a full path.
        {"/opt/velquist/Velquist", false, "/opt/velquist/", "Velquist", "/opt/velquist", ""},
#else
        {"/opt/velquist/Velquist", true, "/opt/velquist/", "Velquist", "/opt/velquist", ""},
        {"/opt//velquist//Velquist", true, "/opt//velquist//", "Velquist", "/opt//velquist", ""},
        {"/Velquist", true, "/", "Velquist", "/", ""},
        {"dir\\Velquist.exe", false, "", "dir\\Velquist.exe", "", ".exe"},
#endif
    };
    for (const auto& c : cases) {
        // Adds the path to a failure of the five checks below, which do not print it themselves.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(ParentFolderOf(c.path), c.parent);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
    }
}

TEST(PathNamesTest, Utf8NamesSurviveTheFilesystemPath)
{
    // Holds a two-byte and a three-byte UTF-8 character. On Windows a filesystem path stores wide
    // characters, so reading the bytes in the system's code page would change them.
    const std::string name = "Programme \xC3\xA4\xE6\x97\xA5/Velquist";
    EXPECT_EQ(Utf8Path(FsPath(name)), name);
    EXPECT_EQ(Utf8Path(FsPath(name).filename()), "Velquist");
}

} // namespace
} // namespace velquist
