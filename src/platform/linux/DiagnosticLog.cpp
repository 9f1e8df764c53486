/*
 * Reads a log file whole into a string, or creates one as an output stream, on raw descriptors so
 * that the file can be checked once it is open. Both ways pass through OpenRegular, which yields a
 * descriptor or -1. For writing, CLogStream owns the descriptor through its buffer, which sends
 * characters out with WriteAll and closes it at the end.
 */
#include "DiagnosticLog.h"

#include <cerrno>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {

namespace {

// A write may take only part of the data, so the loop moves on by what was taken; an interrupted
// call is repeated.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Opens a regular file without following a link at its name (a FIFO or device there is refused as well).
int OpenRegular(const std::string& path, int flags)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO with no one at its other end; it is taken
    // off once the file is known to be regular.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// An unbuffered stream buffer on a file descriptor: every write goes straight to the file.
class CFileDescriptorBuf final : public std::streambuf {
public:
    explicit CFileDescriptorBuf(int fd) : m_fd(fd) { }
    CFileDescriptorBuf(const CFileDescriptorBuf&) = delete;
    CFileDescriptorBuf& operator=(const CFileDescriptorBuf&) = delete;
    ~CFileDescriptorBuf() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        const char c = traits_type::to_char_type(ch);
        return m_fd >= 0 && WriteAll(m_fd, &c, 1) ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        return m_fd >= 0 && WriteAll(m_fd, s, static_cast<std::size_t>(n)) ? n : 0;
    }

private:
    int m_fd;
};

class CLogStream final : public std::ostream {
public:
    explicit CLogStream(int fd) : std::ostream(nullptr), m_buf(fd)
    {
        // The base is built before m_buf, hence its null buffer at first. rdbuf clears the error
        // state, so failbit must be set after it.
        rdbuf(&m_buf);
        if (fd < 0) {
            setstate(std::ios::failbit);
        }
    }

private:
    CFileDescriptorBuf m_buf;
};

} // namespace

std::optional<std::string> CLinuxStartupLog::ReadLogFile(const std::string& path)
{
    const int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    // Zero means the end was reached: an empty file gives an empty string, while a read error
    // drops the text gathered so far.
    return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

std::unique_ptr<std::ostream> CLinuxStartupLog::CreateLogFile(const std::string& path)
{
    return std::make_unique<CLogStream>(OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC));
}

} // namespace velquist
