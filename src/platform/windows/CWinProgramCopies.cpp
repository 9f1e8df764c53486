/*
 * Asks the other running copies of a program file to close, by crossing two lists: the process ids
 * that CWinProcessFinder finds for the file, and the top-level windows that bear the title. A
 * window gets WM_CLOSE only when its process is in the first list, so a foreign window with the
 * same title is left alone. The result counts the processes asked, not those that have ended.
 */
#include "CWinProgramCopies.h"

#include "CWinProcessFinder.h"
#include "FileSystem.h"
#include "WinText.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace velquist {

namespace {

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
    const CWinProcessFinder finder([this] { return m_programPath.empty() ? ProgramPath() : m_programPath; });
    const std::vector<unsigned long> copies = finder.FindCopies();
    if (title.empty() || copies.empty()) {
        return 0;
    }
    // A set, so that a process with two matching windows counts once.
    std::set<DWORD> asked;
    for (const auto& [window, processId] : TitledWindows(title)) {
        if (std::find(copies.begin(), copies.end(), processId) == copies.end()) {
            continue;
        }
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        // Counted whether or not the window answered in time.
        asked.insert(processId);
    }
    return static_cast<int>(asked.size());
}

} // namespace velquist
