#include "CWinFileOutput.h"

#include "WinText.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace velquist {

namespace {

// A file's identity: its volume and its index there.
bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& first, const BY_HANDLE_FILE_INFORMATION& second)
{
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first {};
    BY_HANDLE_FILE_INFORMATION second {};
    return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second)
        && SameIdentity(first, second);
}

// Small writes are gathered into 64 KiB before they reach the system.
class CWinOutputFile final : public IOutputFile {
public:
    CWinOutputFile(HANDLE file, std::wstring path) : m_file(file), m_path(std::move(path))
    {
        m_pending.reserve(kGather);
    }
    CWinOutputFile(const CWinOutputFile&) = delete;
    CWinOutputFile& operator=(const CWinOutputFile&) = delete;
    ~CWinOutputFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override
    {
        if (m_file == INVALID_HANDLE_VALUE || m_failed || m_sealed) {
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

    bool Flush() override
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return false;
        }
        const bool ok = WriteAll(m_pending.data(), m_pending.size());
        m_pending.clear();
        return ok && !m_failed;
    }

    bool ReadAll(const std::function<void(const char*, std::size_t)>& sink) override
    {
        if (!Flush()) {
            return false;
        }
        std::vector<char> chunk(kGather);
        unsigned long long offset = 0;
        for (;;) {
            // Read at an offset, as pread does: the write position is left alone.
            OVERLAPPED at {};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD got = 0;
            if (!::ReadFile(m_file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, &at)) {
                return ::GetLastError() == ERROR_HANDLE_EOF;
            }
            if (got == 0) {
                return true;
            }
            sink(chunk.data(), got);
            offset += got;
        }
    }

    std::string CopyTo(const std::string& path) override
    {
        HANDLE out = ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            return SystemErrorText(::GetLastError());
        }
        // Emptied only once it is known not to be this very file, which would lose what is to be copied.
        DWORD error = ERROR_SUCCESS;
        if (SameFile(m_file, out)) {
            error = ERROR_FILE_EXISTS;
        } else if (!::SetEndOfFile(out)) {
            error = ::GetLastError();
        }
        if (error == ERROR_SUCCESS) {
            const bool read = ReadAll([&](const char* data, std::size_t size) {
                while (error == ERROR_SUCCESS && size > 0) {
                    DWORD written = 0;
                    if (!::WriteFile(out, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
                        error
                            = written == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
                        break;
                    }
                    data += written;
                    size -= written;
                }
            });
            if (!read && error == ERROR_SUCCESS) {
                error = ERROR_READ_FAULT;
            }
        }
        if (!::CloseHandle(out) && error == ERROR_SUCCESS) {
            error = ::GetLastError();
        }
        return error == ERROR_SUCCESS ? std::string() : SystemErrorText(error);
    }

    bool StillAt(const std::string& path) override
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return false;
        }
        // Attributes only: this opens despite the download being held without sharing. A link or junction
        // planted at the name is opened as itself and refused.
        HANDLE named = ::CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (named == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info {};
        const bool same = ::GetFileInformationByHandle(named, &info)
            && (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0
            && SameFile(m_file, named);
        ::CloseHandle(named);
        return same;
    }

    bool Seal() override
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION written {};
        const bool flushed = Flush() && ::GetFileInformationByHandle(m_file, &written);
        ::CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        if (!flushed) {
            return false;
        }
        // Read and run only: sharing reading alone keeps every writer, renamer and remover out while it is
        // open, yet CreateProcessW can map it. The file that was written, or nothing: a name swapped in the
        // moment between is refused by its identity.
        HANDLE reader = ::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (reader == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION opened {};
        if (!::GetFileInformationByHandle(reader, &opened) || !SameIdentity(written, opened)
            || (opened.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            ::CloseHandle(reader);
            return false;
        }
        m_file = reader;
        m_sealed = true;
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
    std::wstring m_path;
    bool m_failed = false;
    bool m_sealed = false;
    std::vector<char> m_pending;
};

} // namespace

std::unique_ptr<IOutputFile> CWinFileOutput::Create(const std::string& path)
{
    // Made new and held without sharing: a file someone else put there first is never written into or taken
    // for ours.
    std::wstring wide = Widen(path);
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<CWinOutputFile>(file, std::move(wide));
}

} // namespace velquist
