/*
 * Creates a new file that its owner can run, and gives out an object to fill it, read it back,
 * copy it and check that a path still names it. Written data passes through m_pending to the
 * descriptor, and whatever reads the file flushes first. A failed write is remembered in m_failed
 * and makes later writes, flushes and the close report failure. Seal ends the writing phase:
 * afterwards the descriptor is read-only, but reading, copying and StillAt still work.
 */
#include "FileOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace velquist {

namespace {

std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// True when folder is a real folder of this user that no one else can open.
bool PrivateFolder(const std::string& folder)
{
    struct stat info { };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

// Small writes are gathered into 64 KiB before they reach the kernel.
class CFdOutputFile final : public IOutputFile {
public:
    explicit CFdOutputFile(int fd) : m_fd(fd) { m_pending.reserve(kGather); }
    CFdOutputFile(const CFdOutputFile&) = delete;
    CFdOutputFile& operator=(const CFdOutputFile&) = delete;
    ~CFdOutputFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override
    {
        if (m_fd < 0 || m_failed || m_sealed) {
            return false;
        }
        // With 60000 bytes waiting, 10000 more would pass 65536, so the 60000 go out first and the
        // 10000 are then gathered. A block of 65536 or more skips the buffer; whatever was waiting
        // has been flushed by then, so the order of the bytes holds.
        if (m_pending.size() + size > kGather && !Flush()) {
            return false;
        }
        if (size >= kGather) {
            return WriteAll(data, size);
        }
        m_pending.insert(m_pending.end(), data, data + size);
        return true;
    }

    // The buffer is emptied even when writing fails, so the lost bytes are not tried again;
    // m_failed keeps the loss on record. On a sealed file nothing is pending, and this succeeds
    // without a write.
    bool Flush() override
    {
        if (m_fd < 0) {
            return false;
        }
        const bool ok = WriteAll(m_pending.data(), m_pending.size());
        m_pending.clear();
        return ok && !m_failed;
    }

    // Only the first call can return true. The descriptor is given up whatever the result, so the
    // destructor's call after an explicit Close does nothing.
    bool Close() override
    {
        if (m_fd < 0) {
            return false;
        }
        const bool flushed = Flush();
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return flushed && closed && !m_failed;
    }

    bool ReadAll(const std::function<void(const char*, std::size_t)>& sink) override
    {
        if (!Flush()) {
            return false;
        }
        std::vector<char> chunk(kGather);
        off_t offset = 0;
        for (;;) {
            // pread takes its own offset and leaves the file position alone, so writes after a
            // read-back still go on at the end.
            const ssize_t got = ::pread(m_fd, chunk.data(), chunk.size(), offset);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                return true;
            }
            sink(chunk.data(), static_cast<std::size_t>(got));
            offset += got;
        }
    }

    // Returns an empty string on success, else the error's text. The target is opened without
    // O_TRUNC so that its device and inode can be compared first; the same file under another name
    // or a link gives EEXIST.
    std::string CopyTo(const std::string& path) override
    {
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0700);
        if (out < 0) {
            return ErrorText(errno);
        }
        // Emptied only once it is known not to be this very file, which would lose what is to be copied.
        struct stat self { };
        struct stat target { };
        int error = 0;
        if (::fstat(m_fd, &self) != 0 || ::fstat(out, &target) != 0) {
            error = errno;
        } else if (self.st_dev == target.st_dev && self.st_ino == target.st_ino) {
            error = EEXIST;
        } else if (::ftruncate(out, 0) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::close(out);
            return ErrorText(error);
        }
        // ReadAll cannot be stopped from the sink, so after a write error the remaining chunks are
        // read but skipped, and the first error is the one reported.
        const bool read = ReadAll([&](const char* data, std::size_t size) {
            while (error == 0 && size > 0) {
                const ssize_t n = ::write(out, data, size);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    error = n < 0 ? errno : EIO;
                    break;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
            }
        });
        if (!read && error == 0) {
            error = EIO;
        }
        if (::close(out) != 0 && error == 0) {
            error = errno;
        }
        return error == 0 ? std::string() : ErrorText(error);
    }

    // On failure the descriptor is closed all the same and m_fd becomes -1, so every later
    // operation fails.
    bool Seal() override
    {
        if (m_fd < 0) {
            return false;
        }
        // Reopened through the descriptor, not the name: the very file, now for reading only, which a
        // program can be started from (a file open for writing cannot be).
        const bool flushed = Flush() && !m_failed;
        const int reader
            = flushed ? ::open(("/proc/self/fd/" + std::to_string(m_fd)).c_str(), O_RDONLY | O_CLOEXEC) : -1;
        ::close(m_fd);
        m_fd = reader;
        m_sealed = true;
        return reader >= 0;
    }

    // True only while the name leads to the very file held open here, by device and inode, and not
    // through a link at the name. The file must belong to this user without write access for
    // others, and its folder must be private. For "/a/b/c" the folder checked is "/a/b"; a path
    // without a slash is refused.
    bool StillAt(const std::string& path) override
    {
        struct stat open { };
        struct stat named { };
        const std::size_t slash = path.rfind('/');
        return m_fd >= 0 && slash != std::string::npos && ::fstat(m_fd, &open) == 0
            && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == open.st_dev
            && named.st_ino == open.st_ino && named.st_uid == ::getuid() && (named.st_mode & 022) == 0
            && PrivateFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
    }

private:
    static constexpr std::size_t kGather = 64 * 1024;

    bool WriteAll(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_failed = true;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int m_fd;
    bool m_failed = false;
    bool m_sealed = false;
    std::vector<char> m_pending;
};

} // namespace

std::unique_ptr<IOutputFile> CLinuxFileOutput::Create(const std::string& path)
{
    // Made new: a file someone else put there first is never written into or taken for ours.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        return nullptr;
    }
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0700. If that
    // fails, the new file is removed again.
    if (::fchmod(fd, 0700) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::make_unique<CFdOutputFile>(fd);
}

} // namespace velquist
