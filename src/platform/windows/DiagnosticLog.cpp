/*
 * Reads the start-up log back as one string and creates it afresh as an output stream, both on raw
 * Win32 handles, so that what was opened can be checked before use. Both ways go through
 * OpenRegular. For writing, the handle passes to a CLogStream, whose buffer owns it and closes it
 * with the stream; for reading, it is closed before the text is returned. A refused open shows as
 * an empty optional when reading and as a stream in the failed state when writing.
 */
#include "DiagnosticLog.h"

#include "WinText.h"

#include <windows.h>

#include <streambuf>

namespace velquist {

namespace {

// Opens a plain file; a link or junction planted at the name is opened as itself and then refused.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD disposition)
{
    HANDLE file = ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    // The checks ask the open handle, not the path, so they speak of the very object that will be
    // read or written.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        // WriteFile may take fewer bytes than offered, so the loop goes on with the rest; a
        // success with nothing written counts as failure, or the loop could spin forever.
        if (!::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// An unbuffered stream buffer on a file handle: every write goes straight to the file.
class CHandleBuf final : public std::streambuf {
public:
    explicit CHandleBuf(HANDLE file) : m_file(file) { }
    CHandleBuf(const CHandleBuf&) = delete;
    CHandleBuf& operator=(const CHandleBuf&) = delete;
    ~CHandleBuf() override
    {
        if (m_file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_file);
        }
    }

protected:
    int_type overflow(int_type ch) override
    {
        // An end-of-file argument carries no character to write; with nothing buffered that is a
        // success, which must be reported as some value other than eof.
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        const char c = traits_type::to_char_type(ch);
        return m_file != INVALID_HANDLE_VALUE && WriteAll(m_file, &c, 1) ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        return m_file != INVALID_HANDLE_VALUE && WriteAll(m_file, s, static_cast<std::size_t>(n)) ? n : 0;
    }

private:
    HANDLE m_file;
};

class CLogStream final : public std::ostream {
public:
    explicit CLogStream(HANDLE file) : std::ostream(nullptr), m_buf(file)
    {
        // The base is built before m_buf, so it starts without a buffer and gets it here. rdbuf
        // clears the error state, so failbit has to be set after it.
        rdbuf(&m_buf);
        if (file == INVALID_HANDLE_VALUE) {
            setstate(std::ios::failbit);
        }
    }

private:
    CHandleBuf m_buf;
};

} // namespace

std::optional<std::string> CWinStartupLog::ReadLogFile(const std::string& path)
{
    HANDLE file = OpenRegular(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    DWORD got = 0;
    bool read = true;
    // A successful read of zero bytes is the end of the file. A failed read drops the text
    // gathered so far, so a caller gets the whole log or none.
    while ((read = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
        text.append(buffer, got);
    }
    ::CloseHandle(file);
    return read ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

std::unique_ptr<std::ostream> CWinStartupLog::CreateLogFile(const std::string& path)
{
    return std::make_unique<CLogStream>(OpenRegular(path, GENERIC_WRITE, CREATE_ALWAYS));
}

} // namespace velquist
