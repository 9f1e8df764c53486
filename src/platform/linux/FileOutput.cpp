#include "FileOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velquist {

namespace {

// Small writes are gathered into 64 KiB before they reach the kernel.
class CFdOutputFile final : public IOutputFile {
public:
    explicit CFdOutputFile(int fd) : m_fd(fd) { m_pending.reserve(kGather); }
    CFdOutputFile(const CFdOutputFile&) = delete;
    CFdOutputFile& operator=(const CFdOutputFile&) = delete;
    ~CFdOutputFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override
    {
        if (m_fd < 0 || m_failed) {
            return false;
        }
        if (m_pending.size() + size > kGather && !Flush()) {
            return false;
        }
        if (size >= kGather) {
            return WriteAll(data, size);
        }
        m_pending.insert(m_pending.end(), data, data + size);
        return true;
    }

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

private:
    static constexpr std::size_t kGather = 64 * 1024;

    bool Flush()
    {
        const bool ok = WriteAll(m_pending.data(), m_pending.size());
        m_pending.clear();
        return ok;
    }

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
    std::vector<char> m_pending;
};

} // namespace

std::unique_ptr<IOutputFile> CLinuxFileOutput::Create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fchmod(fd, 0700);
    return std::make_unique<CFdOutputFile>(fd);
}

} // namespace velquist
