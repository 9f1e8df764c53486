#include "FileOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

namespace {

class CFdOutputFile final : public IOutputFile {
public:
    explicit CFdOutputFile(int fd) : m_fd(fd) { }
    CFdOutputFile(const CFdOutputFile&) = delete;
    CFdOutputFile& operator=(const CFdOutputFile&) = delete;
    ~CFdOutputFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override
    {
        while (size > 0 && m_fd >= 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return m_fd >= 0;
    }

    bool Close() override
    {
        if (m_fd < 0) {
            return false;
        }
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    int m_fd;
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
