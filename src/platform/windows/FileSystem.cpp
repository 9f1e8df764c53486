#include "FileSystem.h"

#include "WinText.h"

#include <windows.h>

namespace velquist {

bool FileExists(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // Opening with no sharing fails while another process holds the file open or runs it.
    HANDLE file
        = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return regular;
}

bool DeleteFileAt(const std::string& path)
{
    return !path.empty() && ::DeleteFileW(Widen(path).c_str()) != FALSE;
}

std::string PrivateTempFolder()
{
    // The user's own temporary folder (%TEMP%, under the profile), which other users cannot enter.
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH + 1) {
        return {};
    }
    std::wstring folder(buffer, length);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            return {};
        }
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    if (folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    return Narrow(folder);
}

std::string ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

} // namespace velquist
