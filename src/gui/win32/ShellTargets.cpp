#include "ShellTargets.h"

#include "platform/windows/WinText.h"

#include <shellapi.h>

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

void DisplayHelpTopic(const std::string& topicPath)
{
    if (HtmlHelpFunction htmlHelp = HtmlHelpEntry(); htmlHelp != nullptr) {
        htmlHelp(::GetDesktopWindow(), Widen(topicPath).c_str(), kDisplayTopic, 0);
    }
}

void OpenShellTarget(HWND owner, const std::string& target)
{
    ::ShellExecuteW(owner, L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace velquist
