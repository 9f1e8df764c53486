#include "CWinProgramCopies.h"

#include "FileSystem.h"
#include "WinText.h"

#include <windows.h>

#include <set>
#include <utility>
#include <vector>

namespace velquist {

namespace {

std::wstring ProcessImagePath(DWORD processId)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (::QueryFullProcessImageNameW(process, 0, path.data(), &size) == FALSE) {
        size = 0;
    }
    ::CloseHandle(process);
    path.resize(size);
    return path;
}

bool SameFile(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The top-level windows titled title, with the process of each; collected first, as closing one changes the
// list being walked.
std::vector<std::pair<HWND, DWORD>> TitledWindows(const std::wstring& title)
{
    std::vector<std::pair<HWND, DWORD>> windows;
    for (HWND window = ::GetTopWindow(nullptr); window != nullptr; window = ::GetWindow(window, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        if (::GetWindowTextW(window, text, 256) > 0 && title == text) {
            DWORD processId = 0;
            ::GetWindowThreadProcessId(window, &processId);
            windows.emplace_back(window, processId);
        }
    }
    return windows;
}

} // namespace

CWinProgramCopies::CWinProgramCopies(std::string title, std::string programPath)
    : m_title(std::move(title)), m_programPath(std::move(programPath))
{
}

int CWinProgramCopies::CloseOtherCopies()
{
    const std::wstring title = Widen(m_title);
    const std::wstring program = Widen(m_programPath.empty() ? ProgramPath() : m_programPath);
    if (title.empty() || program.empty()) {
        return 0;
    }
    const DWORD ownProcess = ::GetCurrentProcessId();
    std::set<DWORD> asked;
    for (const auto& [window, processId] : TitledWindows(title)) {
        if (processId == ownProcess || !SameFile(ProcessImagePath(processId), program)) {
            continue;
        }
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        asked.insert(processId);
    }
    return static_cast<int>(asked.size());
}

} // namespace velquist
