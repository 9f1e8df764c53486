#include "CWinProcessFinder.h"

#include "WinText.h"

#include <memory>
#include <windows.h>
#include <tlhelp32.h>

namespace velquist {

namespace {

struct CHandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
};
using CHandle = std::unique_ptr<void, CHandleCloser>;

// The user SID of a process's token, as bytes; empty when it cannot be read.
std::vector<BYTE> TokenUser(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &rawToken)) {
        return {};
    }
    CHandle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), ::TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), ::TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    const DWORD length = ::GetLengthSid(user->User.Sid);
    const BYTE* sid = static_cast<const BYTE*>(user->User.Sid);
    return std::vector<BYTE>(sid, sid + length);
}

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

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return !a.empty()
        && ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

std::wstring FileNamePart(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Opens each process of this user, other than this one, whose image is program; the handles of those found.
std::vector<std::pair<DWORD, CHandle>> OpenCopies(const std::wstring& program)
{
    std::vector<std::pair<DWORD, CHandle>> copies;
    if (program.empty()) {
        return copies;
    }
    const std::wstring programName = FileNamePart(program);
    const std::vector<BYTE> ownUser = TokenUser(::GetCurrentProcess());
    CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE || ownUser.empty()) {
        return copies;
    }
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        // The name in the snapshot only narrows the search; the image's full path decides.
        if (entry.th32ProcessID == self || !SamePath(entry.szExeFile, programName)) {
            continue;
        }
        CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                      entry.th32ProcessID));
        if (process.get() == nullptr || !SamePath(ImagePath(process.get()), program)
            || TokenUser(process.get()) != ownUser) {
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

std::string CWinProcessFinder::NormalisedPath(const std::string& path)
{
    const std::wstring wide = Widen(path);
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return path;
    }
    full.resize(length);
    // A long path may also be named by its 8.3 form; the image path is the long one.
    std::wstring longPath(32768, L'\0');
    const DWORD longLength = ::GetLongPathNameW(full.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (longLength > 0 && longLength < longPath.size()) {
        longPath.resize(longLength);
        return Narrow(longPath);
    }
    return Narrow(full);
}

std::vector<unsigned long> CWinProcessFinder::FindCopies() const
{
    std::vector<unsigned long> ids;
    for (const auto& copy : OpenCopies(Widen(NormalisedPath(m_programPath())))) {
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
    auto copies = OpenCopies(Widen(NormalisedPath(m_programPath())));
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
