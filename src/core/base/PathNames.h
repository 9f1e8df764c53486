#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velquist {

// Paths are UTF-8 text. On Windows both '\' and '/' separate folders (and '\' is the one the program writes);
// elsewhere only '/' does, as '\' may be part of a file name there.
bool IsPathSeparator(char c);
char NativePathSeparator();

// The folder part of path with its closing separator; empty when path has no folder part.
std::string FolderOf(std::string_view path);

// The part of path after its last separator.
std::string FileNameOf(std::string_view path);

// The folder that holds path, without a closing separator unless it is a root ("/", "C:\\"); empty when path
// has no folder part.
std::string ParentFolderOf(std::string_view path);

// The extension of path's file name with its dot (".exe"); empty when the name has none or only begins
// with a dot.
std::string ExtensionOf(std::string_view path);

// folder with one closing separator (the native one added when it has none).
std::string WithClosingSeparator(std::string_view folder);

// A filesystem path of a UTF-8 text, and back: the standard library reads a plain string in the system's
// code page on Windows, which cannot hold every name.
std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8Path(const std::filesystem::path& path);

// True for a full path: "/..." on POSIX; "C:\...", "C:/..." or "\\server\share\..." on Windows.
bool IsAbsolutePath(std::string_view path);

} // namespace velquist
