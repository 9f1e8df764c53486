#include "FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

namespace {

bool SameFile(const std::string& link, const struct stat& target)
{
    struct stat info { };
    return ::stat(link.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
}

// True when another process has the file open or is running it (the processes we may look at).
bool HeldByAnotherProcess(const struct stat& target)
{
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    bool held = false;
    while (!held) {
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) {
            break;
        }
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        const std::string base = "/proc/" + pid;
        if (SameFile(base + "/exe", target)) {
            held = true;
            break;
        }
        DIR* fds = ::opendir((base + "/fd").c_str());
        if (fds == nullptr) {
            continue;
        }
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] != '.' && SameFile(base + "/fd/" + fd->d_name, target)) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return held;
}

} // namespace

bool FileExists(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info { };
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    // The stand-in for opening the file with no sharing: a file that another process holds open does not count.
    return regular && !HeldByAnotherProcess(info);
}

bool DeleteFileAt(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::uintmax_t> FileSize(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uintmax_t>(info.st_size);
}

std::string CurrentFolder()
{
    std::string buffer(PATH_MAX + 1, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return {};
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

namespace {

// Makes dir (0700) when it is missing. Accepts only a real folder of this user that no one else can open; a
// folder found there is taken as it is, never changed, since it may not be ours to change.
bool UsablePrivateFolder(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info { };
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0 && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string PrivateTempFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsFolder(runtime)) {
        const std::string dir = std::string(runtime) + "/velquist";
        if (UsablePrivateFolder(dir)) {
            return dir + "/";
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string dir = base + "/velquist-" + std::to_string(::getuid());
    if (UsablePrivateFolder(dir)) {
        return dir + "/";
    }
    return {};
}

std::string ProgramPath()
{
    char buffer[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

} // namespace velquist
