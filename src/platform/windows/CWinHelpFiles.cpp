#include "CWinHelpFiles.h"

#include "WinText.h"

#include <windows.h>

namespace velquist {

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
constexpr UINT kDisplayTopic = 0x0000; // HH_DISPLAY_TOPIC

HtmlHelpFunction HtmlHelpEntry()
{
    // Loaded once and kept: the viewer's window lives in the control. Only the system's copy is loaded, never
    // one planted in the program's or the current folder.
    static const HtmlHelpFunction entry = [] {
        HMODULE control = ::LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (control == nullptr) {
            return HtmlHelpFunction(nullptr);
        }
        return reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(::GetProcAddress(control, "HtmlHelpW")));
    }();
    return entry;
}

} // namespace

bool CWinHelpFiles::HaveViewer()
{
    return HtmlHelpEntry() != nullptr;
}

bool CWinHelpFiles::ShowTopic(const std::string& helpFile, const std::string& topic)
{
    const HtmlHelpFunction htmlHelp = HtmlHelpEntry();
    // Owned by the desktop, so that the viewer stays open whatever becomes of the program's windows.
    return htmlHelp != nullptr
        && htmlHelp(::GetDesktopWindow(), Widen(helpFile + "::" + topic).c_str(), kDisplayTopic, 0) != nullptr;
}

} // namespace velquist
