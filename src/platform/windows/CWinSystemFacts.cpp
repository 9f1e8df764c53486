/*
 * Reads facts about the system afresh at each call and keeps none of them. A failure shows only in
 * the result: an empty product name, no version, or a default MemoryStatus.
 */
#include "CWinSystemFacts.h"

#include "WinText.h"

#include <windows.h>

#include <vector>

namespace velquist {

std::string CWinSystemFacts::ProductName() const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_QUERY_VALUE,
                        &key)
        != ERROR_SUCCESS) {
        return {};
    }
    DWORD type = REG_NONE;
    std::vector<wchar_t> buffer(512, L'\0');
    // Two of the 512 characters are not offered, so the value may take 510 * 2 = 1020 bytes; a
    // longer one fails and gives an empty name.
    DWORD size = static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t));
    const LSTATUS status
        = ::RegQueryValueExW(key, L"ProductName", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)) {
        return {};
    }
    // The strings of a multi-string value are joined with "|": the log has one line for the name.
    std::wstring name(buffer.data(), size / sizeof(wchar_t));
    // The zeros at the end go first, so that only those between strings become bars: A, zero, B,
    // zero, zero ends as "A|B".
    while (!name.empty() && name.back() == L'\0') {
        name.pop_back();
    }
    for (wchar_t& c : name) {
        if (c == L'\0') {
            c = L'|';
        }
    }
    return Narrow(name);
}

std::optional<OsVersionNumbers> CWinSystemFacts::Version() const
{
    OSVERSIONINFOW info {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) {
        return std::nullopt;
    }
#pragma GCC diagnostic pop
    return OsVersionNumbers {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
                             static_cast<int>(info.dwBuildNumber)};
}

MemoryStatus CWinSystemFacts::Memory() const
{
    MEMORYSTATUSEX status {};
    // The call fails unless the structure's size is set beforehand.
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) {
        return {};
    }
    // Filled by position, so the order must match MemoryStatus's members. The load is a
    // percentage, the other values are bytes.
    return {status.dwMemoryLoad,     status.ullTotalPhys,    status.ullAvailPhys,   status.ullTotalPageFile,
            status.ullAvailPageFile, status.ullTotalVirtual, status.ullAvailVirtual};
}

} // namespace velquist
