// Looks into the running program under Wine for the end-to-end scripts, where xdotool cannot:
//   velquist_e2e_probe text TITLE CONTROL-ID      the text of a control of the top-level window TITLE
//   velquist_e2e_probe notify TITLE MESSAGE EVENT posts a notification-area callback to the window TITLE, as the
//                                                 shell does (wParam: the icon's id; lParam: the event)
//   velquist_e2e_probe tooltips                   the texts of the tooltips and balloons on screen, one a line
//   velquist_e2e_probe treeitems TITLE            the number of items in the tree views of the window TITLE
//   velquist_e2e_probe post TITLE MESSAGE WPARAM  posts a message to the window TITLE (lParam 0), as another
//                                                 program or the system does
//   velquist_e2e_probe processes NAME.exe         the number of running processes of that file name
//   velquist_e2e_probe endtime TITLE MESSAGE WPARAM posts as post does, then waits up to 10 s for the window's
//                                                 process to end: the milliseconds that took, or "running"
// Exit status 1 when the window is not found.
#include "resource.h"

#include <windows.h>

#include <commctrl.h>
#include <cstdio>
#include <cwchar>
#include <string>
#include <tlhelp32.h>
#include <vector>

namespace {

std::wstring WindowText(HWND window)
{
    std::vector<wchar_t> text(4096, L'\0');
    DWORD_PTR copied = 0;
    // Sent, not read from the window's caption: the text of another process's control.
    if (::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                              5000, &copied)
        == 0) {
        return {};
    }
    return text.data();
}

void Print(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

BOOL CALLBACK PrintTooltip(HWND window, LPARAM)
{
    wchar_t className[64] = {};
    if (::IsWindowVisible(window) && ::GetClassNameW(window, className, 64) > 0
        && std::wcscmp(className, TOOLTIPS_CLASSW) == 0) {
        Print(WindowText(window));
    }
    return TRUE;
}

BOOL CALLBACK CountTreeItems(HWND window, LPARAM total)
{
    wchar_t className[64] = {};
    if (::GetClassNameW(window, className, 64) > 0 && std::wcscmp(className, WC_TREEVIEWW) == 0) {
        DWORD_PTR count = 0;
        if (::SendMessageTimeoutW(window, TVM_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count) != 0) {
            *reinterpret_cast<DWORD_PTR*>(total) += count;
        }
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"tooltips") {
        ::EnumWindows(&PrintTooltip, 0);
        return 0;
    }
    if (command == L"treeitems" && argc > 2) {
        HWND window = ::FindWindowW(nullptr, argv[2]);
        if (window == nullptr) {
            return 1;
        }
        DWORD_PTR total = 0;
        ::EnumChildWindows(window, &CountTreeItems, reinterpret_cast<LPARAM>(&total));
        std::printf("%llu\n", static_cast<unsigned long long>(total));
        return 0;
    }
    if (command == L"processes" && argc > 2) {
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) {
            return 1;
        }
        PROCESSENTRY32W entry {};
        entry.dwSize = sizeof entry;
        int count = 0;
        for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
            count += ::CompareStringOrdinal(entry.szExeFile, -1, argv[2], -1, TRUE) == CSTR_EQUAL ? 1 : 0;
        }
        ::CloseHandle(snapshot);
        std::printf("%d\n", count);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: velquist_e2e_probe text TITLE ID | notify TITLE MESSAGE EVENT | tooltips | treeitems "
                     "TITLE | post TITLE MESSAGE [WPARAM] | endtime TITLE MESSAGE [WPARAM] | processes NAME\n");
        return 2;
    }
    HWND window = ::FindWindowW(nullptr, argv[2]);
    if (window == nullptr) {
        return 1;
    }
    if (command == L"text") {
        Print(WindowText(::GetDlgItem(window, std::wcstol(argv[3], nullptr, 0))));
        return 0;
    }
    if (command == L"post" || command == L"endtime") {
        const auto message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
        const auto wParam = static_cast<WPARAM>(argc > 4 ? std::wcstoul(argv[4], nullptr, 0) : 0);
        if (command == L"post") {
            return ::PostMessageW(window, message, wParam, 0) ? 0 : 1;
        }
        // Measured here, where the process's end is seen at once, not by a script that polls.
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, processId);
        if (process == nullptr || !::PostMessageW(window, message, wParam, 0)) {
            return 1;
        }
        const ULONGLONG posted = ::GetTickCount64();
        if (::WaitForSingleObject(process, 10000) == WAIT_OBJECT_0) {
            std::printf("%llu\n", ::GetTickCount64() - posted);
        } else {
            std::printf("running\n");
        }
        ::CloseHandle(process);
        return 0;
    }
    if (command == L"notify" && argc > 4) {
        const auto message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
        const auto event = static_cast<LPARAM>(std::wcstol(argv[4], nullptr, 0));
        return ::PostMessageW(window, message, ID_TRAYICON, event) ? 0 : 1;
    }
    return 2;
}
