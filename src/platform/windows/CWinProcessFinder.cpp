#include "CWinProcessFinder.h"

#include "WinHandles.h"
#include "WinText.h"

#include <memory>
#include <optional>
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

namespace velquist {

namespace {

std::wstring ImagePath(HANDLE process)
{
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return {};
    }
    path.resize(size);
    return path;
}

// A file as the file system knows it, whatever path names it: a junction, a link, a substituted drive or a
// "\\?\" prefix leads to the same volume and file index.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::wstring& path)
{
    if (path.empty()) {
        return std::nullopt;
    }
    CHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (file.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file.get(), &info)) {
        return std::nullopt;
    }
    return FileIdentity {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Opens each process of this user, other than this one, whose image is the file program names; the handles of
// those found. The names in the snapshot are not looked at: a link may give the file another name.
std::vector<std::pair<DWORD, CHandle>> OpenCopies(const std::wstring& program)
{
    std::vector<std::pair<DWORD, CHandle>> copies;
    const std::optional<FileIdentity> programFile = IdentityOf(program);
    if (!programFile) {
        return copies;
    }
    const std::vector<BYTE> ownUser = TokenUserSid(::GetCurrentProcess());
    CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE || ownUser.empty()) {
        return copies;
    }
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) {
            continue;
        }
        // Processes of other users mostly cannot be opened like this at all; those that can are checked below.
        CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                      entry.th32ProcessID));
        if (process.get() == nullptr || IdentityOf(ImagePath(process.get())) != programFile
            || TokenUserSid(process.get()) != ownUser) {
            continue;
        }
        copies.emplace_back(entry.th32ProcessID, std::move(process));
    }
    return copies;
}

BOOL CALLBACK PostClose(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId)) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

} // namespace

CWinProcessFinder::CWinProcessFinder(std::function<std::string()> programPath, std::chrono::milliseconds closeTimeout)
    : m_programPath(std::move(programPath)), m_closeTimeout(closeTimeout)
{
}

std::vector<unsigned long> CWinProcessFinder::FindCopies() const
{
    std::vector<unsigned long> ids;
    for (const auto& copy : OpenCopies(Widen(m_programPath()))) {
        ids.push_back(copy.first);
    }
    return ids;
}

bool CWinProcessFinder::FindRunningCopy()
{
    return !FindCopies().empty();
}

bool CWinProcessFinder::CloseRunningCopy()
{
    auto copies = OpenCopies(Widen(m_programPath()));
    if (copies.empty()) {
        return false;
    }
    const DWORD id = copies.front().first;
    HANDLE process = copies.front().second.get();
    ::EnumWindows(&PostClose, static_cast<LPARAM>(id));
    if (::WaitForSingleObject(process, static_cast<DWORD>(m_closeTimeout.count())) == WAIT_OBJECT_0) {
        return true;
    }
    ::TerminateProcess(process, 1);
    return ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
}

} // namespace velquist
