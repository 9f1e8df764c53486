#include "platform/IFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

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
    bool exists = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A write lease is granted only while no other descriptor has the file open: the stand-in for
    // opening it with no sharing. Filesystems without leases fall back to "exists".
    if (exists && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (exists && (errno == EAGAIN || errno == EBUSY)) {
        exists = false;
    }
    ::close(fd);
    if (exists) {
        // A program being run cannot be opened for writing: it is in use.
        const int wfd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (wfd >= 0) {
            ::close(wfd);
        } else if (errno == ETXTBSY) {
            exists = false;
        }
    }
    return exists;
}

bool DeleteFileAt(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

namespace {

bool UsablePrivateFolder(const std::string& dir, bool create)
{
    if (create) {
        ::mkdir(dir.c_str(), 0700);
    }
    struct stat info { };
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        return false;
    }
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string PrivateTempFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && UsablePrivateFolder(runtime, false)) {
        const std::string dir = std::string(runtime) + "/velquist";
        if (UsablePrivateFolder(dir, true)) {
            return dir + "/";
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    const std::string dir = base + "/velquist-" + std::to_string(::getuid());
    if (UsablePrivateFolder(dir, true)) {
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
