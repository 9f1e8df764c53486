#include "CWinFileOutput.h"

#include "WinText.h"

#include <vector>
#include <windows.h>

namespace velquist {

namespace {

// Small writes are gathered into 64 KiB before they reach the system.
class CWinOutputFile final : public IOutputFile {
public:
    explicit CWinOutputFile(HANDLE file) : m_file(file) { m_pending.reserve(kGather); }
    CWinOutputFile(const CWinOutputFile&) = delete;
    CWinOutputFile& operator=(const CWinOutputFile&) = delete;
    ~CWinOutputFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override
    {
        if (m_file == INVALID_HANDLE_VALUE || m_failed) {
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
        if (m_file == INVALID_HANDLE_VALUE) {
            return false;
        }
        const bool flushed = Flush();
        const bool closed = ::CloseHandle(m_file) != FALSE;
        m_file = INVALID_HANDLE_VALUE;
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
            const DWORD chunk = static_cast<DWORD>(size > (1U << 30) ? (1U << 30) : size);
            DWORD written = 0;
            if (!::WriteFile(m_file, data, chunk, &written, nullptr) || written == 0) {
                m_failed = true;
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    HANDLE m_file;
    bool m_failed = false;
    std::vector<char> m_pending;
};

} // namespace

std::unique_ptr<IOutputFile> CWinFileOutput::Create(const std::string& path)
{
    const std::wstring name = Widen(path);
    ::DeleteFileW(name.c_str());
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<CWinOutputFile>(file);
}

} // namespace velquist
