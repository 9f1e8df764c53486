/*
 * Writes lines, ended with CR LF, to standard output or standard error. If the wanted handle is
 * missing, it first tries to attach to the parent's console. A console then gets UTF-16, and a
 * file or pipe the string's bytes unchanged.
 */
#include "CWinConsole.h"

#include "WinText.h"

#include <windows.h>

namespace velquist {

void CWinConsole::Out(const std::string& line)
{
    Write(STD_OUTPUT_HANDLE, line);
}

void CWinConsole::Error(const std::string& line)
{
    Write(STD_ERROR_HANDLE, line);
}

void CWinConsole::Write(unsigned long stdHandle, const std::string& line)
{
    HANDLE handle = ::GetStdHandle(stdHandle);
    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && !m_bAttachTried) {
        // Set before the attempt and shared by both streams, so a failed attach is not repeated.
        m_bAttachTried = true;
        if (::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
            const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr);
            if (console != INVALID_HANDLE_VALUE) {
                ::SetStdHandle(STD_OUTPUT_HANDLE, console);
                ::SetStdHandle(STD_ERROR_HANDLE, console);
            }
        }
        handle = ::GetStdHandle(stdHandle);
    }
    // Still no handle: the line is dropped without an error.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which tells it from a file or pipe.
    if (::GetConsoleMode(handle, &mode) != FALSE) {
        const std::wstring text = Widen(line + "\r\n");
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        const std::string text = line + "\r\n";
        DWORD written = 0;
        ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

} // namespace velquist
