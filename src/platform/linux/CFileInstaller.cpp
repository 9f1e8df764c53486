/*
 * Replaces a file with a new version in steps that can be undone. StageCopy writes the new content
 * beside the target, SwapIn keeps a backup and renames the staged file over the target, and then
 * either Commit drops the backup or RollBack renames it back. The object holds no state: the
 * backup's path is worked out from the target's each time, so these calls must be given the same
 * target. Staged file, backup and target share a folder because a rename works only within one
 * filesystem.
 */
#include "CFileInstaller.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace velquist {

namespace {

std::string Describe(int error)
{
    std::string text = std::error_code(error, std::generic_category()).message();
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string FolderOf(const std::string& path)
{
    // "/opt/app" gives "/opt", "/app" gives "/", and a bare "app" gives ".", so that a name can be
    // appended to the result.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes a folder's entries, so that a rename in it survives a crash.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write() may take only part of the data; the loop goes on with the rest.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the open file in into the open file out and flushes it; 0 or the errno of the failure.
int CopyContent(int in, int out)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            return errno;
        }
    }
    // Flushed before the caller renames or relies on the copy, so that a crash cannot leave the
    // name on content that never reached the disk.
    return ::fsync(out) == 0 ? 0 : errno;
}

// Copies from into a new file to (which must not exist) with the given mode; 0 or an errno.
int CopyToNewFile(const std::string& from, const std::string& to, mode_t mode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        return errno;
    }
    // O_EXCL makes this fail if the name exists, so the unlink after a failed copy removes only a
    // file made here.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = CopyContent(in, out);
    // close() can be the first to report a failed write, but an earlier error is kept because it
    // is nearer the cause.
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    ::close(in);
    if (error != 0) {
        ::unlink(to.c_str());
    }
    return error;
}

// Removes the staged copies ("." name ".new-XXXXXX") that an updater ended half way left in folder: files of
// this user only, never following a link.
void RemoveStaleStaging(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::string prefix = "." + name + ".new-";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        struct stat info { };
        // The 6 is the length of the part that mkostemp fills in: for "app" the prefix ".app.new-"
        // has 9 characters, so only names of 15 match.
        if (entryName.size() == prefix.size() + 6 && entryName.compare(0, prefix.size(), prefix) == 0
            && ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::getuid()) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

} // namespace

std::string CFileInstaller::BackupPath(const std::string& target)
{
    return FolderOf(target) + "/." + NameOf(target) + ".previous";
}

bool CFileInstaller::CanReplaceFilesIn(const std::string& folder)
{
    struct stat info { };
    // Creating and renaming entries needs both write and search permission on the folder.
    // AT_EACCESS checks the effective user, the one whose rights the later calls use.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string CFileInstaller::StageCopy(const std::string& source, const std::string& target, std::string& error)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat sourceInfo { };
    // An open that failed leaves its reason in errno; a source that opened but is no regular file
    // is reported as EINVAL.
    if (in < 0 || ::fstat(in, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
        error = Describe(in < 0 ? errno : EINVAL);
        if (in >= 0) {
            ::close(in);
        }
        return {};
    }
    // The new program gets the permissions of the one it replaces; it stays runnable by its owner.
    mode_t mode = 0755;
    struct stat targetInfo { };
    if (::stat(target.c_str(), &targetInfo) == 0 && S_ISREG(targetInfo.st_mode)) {
        // Only the nine permission bits are carried over, not set-user-ID and the like. A target
        // with 0640 gives 0740.
        mode = (targetInfo.st_mode & 0777) | S_IRWXU;
    }

    RemoveStaleStaging(FolderOf(target), NameOf(target));
    std::string staged = FolderOf(target) + "/." + NameOf(target) + ".new-XXXXXX";
    // mkostemp writes the name it chose into staged, which is what the caller gets back. It
    // creates the file with mode 0600, hence the fchmod below.
    const int out = ::mkostemp(staged.data(), O_CLOEXEC);
    if (out < 0) {
        error = Describe(errno);
        ::close(in);
        return {};
    }
    int failure = CopyContent(in, out);
    if (failure == 0 && ::fchmod(out, mode) != 0) {
        failure = errno;
    }
    if (::close(out) != 0 && failure == 0) {
        failure = errno;
    }
    ::close(in);
    if (failure != 0) {
        ::unlink(staged.c_str());
        error = Describe(failure);
        return {};
    }
    return staged;
}

bool CFileInstaller::SwapIn(const std::string& staged, const std::string& target, std::string& error)
{
    // An old backup has to go first: both link() and the O_EXCL copy fail on a name that exists.
    const std::string backup = BackupPath(target);
    ::unlink(backup.c_str());
    struct stat info { };
    const bool hadTarget = ::lstat(target.c_str(), &info) == 0;
    // The link gives the old file a second name while the target keeps its own, so the target is
    // never absent. With no target there is nothing to back up, and a later RollBack returns
    // false.
    if (hadTarget && ::link(target.c_str(), backup.c_str()) != 0) {
        const int failure = CopyToNewFile(target, backup, info.st_mode & 07777);
        if (failure != 0) {
            error = Describe(failure);
            return false;
        }
    }
    // The rename replaces the target in one step: others see the old file or the new one. If it
    // fails the target is unchanged and the backup is dropped; the staged file stays for the
    // caller to discard.
    if (::rename(staged.c_str(), target.c_str()) != 0) {
        error = Describe(errno);
        ::unlink(backup.c_str());
        return false;
    }
    SyncFolder(FolderOf(target));
    return true;
}

void CFileInstaller::Commit(const std::string& target)
{
    ::unlink(BackupPath(target).c_str());
    SyncFolder(FolderOf(target));
}

bool CFileInstaller::RollBack(const std::string& target)
{
    // Renaming the backup over the target puts the old file back and uses the backup up, so a
    // second call returns false.
    const bool restored = ::rename(BackupPath(target).c_str(), target.c_str()) == 0;
    SyncFolder(FolderOf(target));
    return restored;
}

void CFileInstaller::Discard(const std::string& path)
{
    ::unlink(path.c_str());
}

} // namespace velquist
