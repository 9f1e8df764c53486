#include "DiagnosticLog.h"

#include "VersionResource.h"
#include "WinText.h"
#include "diagnostics/LogLines.h"

#include <windows.h>

#include <ctime>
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
        rdbuf(&m_buf);
        if (file == INVALID_HANDLE_VALUE) {
            setstate(std::ios::failbit);
        }
    }

private:
    CHandleBuf m_buf;
};

// Copies the current log over the old one; without a current log the old one stays as it is.
void CopyLog(const std::string& from, const std::string& to)
{
    HANDLE in = OpenRegular(from, GENERIC_READ, OPEN_EXISTING);
    if (in == INVALID_HANDLE_VALUE) {
        return;
    }
    HANDLE out = OpenRegular(to, GENERIC_WRITE, CREATE_ALWAYS);
    if (out != INVALID_HANDLE_VALUE) {
        char buffer[8192];
        DWORD got = 0;
        while (::ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0 && WriteAll(out, buffer, got)) { }
        ::CloseHandle(out);
    }
    ::CloseHandle(in);
}

} // namespace

std::ostream* StartDiagnosticLog(const std::string& tempFolder, const std::string& programPath,
                                 const ISystemFacts& facts)
{
    const std::time_t now = std::time(nullptr);
    std::tm start {};
    ::localtime_s(&start, &now);

    const auto paths = LogPathsIn(tempFolder);
    if (paths) {
        CopyLog(paths->current, paths->old);
    }
    g_logHolder.Reset();
    g_logHolder.Reset(std::make_unique<CLogStream>(paths ? OpenRegular(paths->current, GENERIC_WRITE, CREATE_ALWAYS)
                                                         : INVALID_HANDLE_VALUE));
    std::ostream& log = *g_logHolder.Stream();
    if (!log) {
        return nullptr;
    }
    WriteLogHeader(log, start, programPath, ProgramVersionText(), facts);
    return &log;
}

} // namespace velquist
