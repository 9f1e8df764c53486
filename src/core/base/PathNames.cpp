/*
 * Splits UTF-8 paths by their text alone, without asking the file system whether anything exists.
 * The separator rule, fixed at compile time by kWindowsPaths, decides where a folder ends, and the
 * functions that cut a path reach it through LastSeparator. FsPath and Utf8Path cross over to the
 * standard library's path type and back.
 */
#include "PathNames.h"

namespace velquist {

namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::size_t LastSeparator(std::string_view path)
{
    // Counting down from size() and reading at i - 1 lets the unsigned index stop at 0.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(path[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

bool IsPathSeparator(char c)
{
    return c == '/' || (kWindowsPaths && c == '\\');
}

char NativePathSeparator()
{
    return kWindowsPaths ? '\\' : '/';
}

std::string FolderOf(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator + 1));
}

std::string FileNameOf(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string ParentFolderOf(std::string_view path)
{
    std::string folder = FolderOf(path);
    std::size_t keep = folder.size();
    // Repeated closing separators go, but the first character stays: "/usr//bin" gives "/usr" and
    // "/a" gives "/".
    while (keep > 1 && IsPathSeparator(folder[keep - 1])) {
        --keep;
    }
    // For "C:\a" the loop leaves keep at 2, and "C:" alone would mean the drive's current folder.
    if (kWindowsPaths && keep == 2 && folder[1] == ':' && folder.size() > 2) {
        keep = 3; // "C:\" is a root
    }
    folder.resize(keep);
    return folder;
}

std::string ExtensionOf(std::string_view path)
{
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    // "a.tar.gz" gives ".gz", while ".profile" gives nothing.
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string WithClosingSeparator(std::string_view folder)
{
    std::string out(folder);
    if (out.empty() || !IsPathSeparator(out.back())) {
        out += NativePathSeparator();
    }
    return out;
}

std::filesystem::path FsPath(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool IsAbsolutePath(std::string_view path)
{
    if (!kWindowsPaths) {
        return !path.empty() && path.front() == '/';
    }
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2])) {
        return true;
    }
    // A third separator would leave the server name empty, so such a path is refused.
    return path.size() >= 3 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && !IsPathSeparator(path[2]);
}

} // namespace velquist
