/*
 * Opens the dialogs an update needs and closes the program's windows before it goes on. The
 * dialogs are modal and owned by the window that is active when they open. A path goes into the
 * save dialog as UTF-16 with backslashes and comes back through Narrow.
 */
#include "CWin32UpdateDialogs.h"

#include "CDialog.h"
#include "CInstallSave.h"
#include "CProxyAuthenticateDlg.h"
#include "CWin32MessageBox.h"
#include "platform/windows/WinText.h"
#include "ports/IProgramCopies.h"

#include <algorithm>
#include <commdlg.h>
#include <vector>

namespace velquist {

int CWin32UpdateDialogs::RunInstallSave(const InstallSaveTexts& texts)
{
    CInstallSave dialog(texts);
    return static_cast<int>(dialog.DoModal(CurrentOwnerWindow()));
}

std::optional<std::string> CWin32UpdateDialogs::RunSaveFileDialog(const SaveFileRequest& request,
                                                                  const std::string& startPath)
{
    if (CDialog::IsEnding()) {
        return std::nullopt;
    }
    std::wstring file = Widen(startPath);
    std::replace(file.begin(), file.end(), L'/', L'\\');
    const std::size_t slash = file.find_last_of(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
    // Long paths fit; the dialog fills the buffer with the chosen path, starting from the suggested name.
    std::vector<wchar_t> buffer(32768, L'\0');
    const std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
    // At most size minus one characters are copied, so the buffer keeps its closing zero.
    std::copy_n(name.begin(), std::min(name.size(), buffer.size() - 1), buffer.begin());
    // One filter: its name, a zero, its pattern, two zeros.
    std::wstring filter = Widen(request.filterName);
    filter.push_back(L'\0');
    filter += Widen(request.filterPattern);
    // Only one zero is added here; the one that ends c_str() is the second.
    filter.push_back(L'\0');
    const std::wstring title = Widen(request.title);
    const std::wstring suffix = Widen(request.defaultSuffix);

    // The structure only points into the strings and the buffer above, so they must live until the
    // dialog has returned.
    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = CurrentOwnerWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.c_str();
    // An existing file is chosen without an overwrite question; the process's current folder is left alone.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
    // FALSE stands for both a cancelled dialog and a failed one; the caller gets no path in either
    // case.
    if (::GetSaveFileNameW(&dialog) == FALSE || buffer[0] == L'\0') {
        return std::nullopt;
    }
    return Narrow(buffer.data());
}

ProxyCredentialsAnswer CWin32UpdateDialogs::RunProxyCredentials()
{
    CProxyAuthenticateDlg dialog;
    const auto result = static_cast<int>(dialog.DoModal(CurrentOwnerWindow()));
    // The fields are handed over whatever the result, so the caller must look at the result first.
    return {result, dialog.m_editUsername, dialog.m_editPassword};
}

bool CWin32UpdateDialogs::CloseApplicationWindows(const std::string& title)
{
    const std::wstring wanted = Widen(title);
    // Collected first: closing a window changes the list being walked.
    std::vector<HWND> windows;
    for (HWND window = ::GetTopWindow(nullptr); window != nullptr; window = ::GetWindow(window, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        // An empty title matches nothing, so untitled windows stay open. Only this process's
        // windows count, and their text is cut to 255 characters before the comparison.
        if (!wanted.empty() && processId == ::GetCurrentProcessId() && ::GetWindowTextW(window, text, 256) > 0
            && wanted == text) {
            windows.push_back(window);
        }
    }
    for (HWND window : windows) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
    }
    // Asked on a line of its own: inside the || below, the other copies would be left running
    // whenever a window was found here.
    const bool otherCopies = m_copies.CloseOtherCopies() > 0;
    return !windows.empty() || otherCopies;
}

} // namespace velquist
