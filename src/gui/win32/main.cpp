// The Windows program: assembles the Windows services and the Win32 front end, then runs the application object.
#include "CWin32FrontEnd.h"
#include "ExitWindows.h"
#include "app/CVelquistApp.h"
#include "app/RunMode.h"
#include "platform/windows/CWindowsServices.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "resource.h"
#include "settings/Profile.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <string>
#include <vector>
#include <winsock2.h>

namespace {

// The arguments after the program's path, in UTF-8.
std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; i < __argc; ++i) {
        arguments.push_back(velquist::Narrow(__wargv[i]));
    }
    return arguments;
}

std::string CommandLine()
{
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i) {
        arguments.push_back(velquist::Narrow(__wargv[i]));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return velquist::JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
}

// Windows Sockets 1.1 exactly, as the program has always asked for.
bool StartSockets()
{
    WSADATA data {};
    if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        return false;
    }
    if (data.wVersion != MAKEWORD(1, 1)) {
        ::WSACleanup();
        return false;
    }
    return true;
}

// DLLs loaded at run time come from System32 only, never from the program's folder or the current folder (the
// downloaded copy runs from the temporary folder). Looked up by name: Vista has no SetDefaultDllDirectories.
void SearchSystemDllsOnly()
{
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        ::SetDllDirectoryW(L""); // at least not the current folder
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    SearchSystemDllsOnly();
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    velquist::CWin32FrontEnd frontEnd;
    const std::string programPath = velquist::ProgramPath();
    velquist::SetApplicationName(velquist::ApplicationNameFromPath(programPath));

    if (!StartSockets()) {
        wchar_t text[256] = {};
        ::LoadStringW(::GetModuleHandleW(nullptr), IDS_SOCKETS_INIT_FAILED, text, 256);
        frontEnd.MessageBoxes().AppMessage(velquist::Narrow(text));
        return 0;
    }
    ::OleInitialize(nullptr);

    int exitCode = 0;
    {
        velquist::CWindowsServices platform(velquist::ProgramExitWindows(), velquist::ProgramActionCalls(),
                                            velquist::ProgramExecutionState());
        velquist::CVelquistApp app(platform.Services(), frontEnd, velquist::ApplicationNameFromPath(programPath),
                                   CommandLine(), Arguments());
        app.InitInstance();
        exitCode = app.ExitCode();
    }

    ::OleUninitialize();
    ::WSACleanup();
    return exitCode;
}
