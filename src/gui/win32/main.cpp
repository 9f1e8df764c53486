// The Windows program: assembles the Windows services and the Win32 front end, then runs the application object.
#include "CWin32FrontEnd.h"
#include "CWin32MessageBox.h"
#include "GuiThread.h"
#include "SystemLibraries.h"
#include "app/CVelquistApp.h"
#include "app/RunMode.h"
#include "base/Texts.h"
#include "platform/windows/CWindowsServices.h"
#include "platform/windows/ExitWindows.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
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

// The command line joined again from all the arguments in UTF-8, with the program's path at index
// 0, which Arguments() leaves out.
std::string CommandLine()
{
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i) {
        arguments.push_back(velquist::Narrow(__wargv[i]));
    }
    // The pointers lead into the strings of arguments, so that vector has to be complete first: a
    // later push_back could move the strings and leave the pointers dangling.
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
    // A start that succeeds may still settle on another version. It has to be balanced by
    // WSACleanup here, because the caller leaves without one when this function gives false.
    if (data.wVersion != MAKEWORD(1, 1)) {
        ::WSACleanup();
        return false;
    }
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    velquist::SearchSystemDllsOnly();
    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    const std::string applicationName = velquist::ApplicationNameFromPath(velquist::ProgramPath());

    if (!StartSockets()) {
        velquist::CWin32MessageBox(applicationName)
            .AppMessage(std::string(velquist::Text(velquist::TextId::SocketsFailed)));
        // Neither OLE nor a socket start is outstanding at this point, so there is nothing to
        // undo.
        return 0;
    }
    ::OleInitialize(nullptr);

    // Kept outside the block because the application object is gone when the block ends. The block
    // makes its objects go before OLE and the sockets are shut down, in reverse order:
    // application, front end, services, GUI thread.
    int exitCode = 0;
    {
        // The GUI thread first: the services post their answers to it, and the front end reaches them.
        velquist::CWin32GuiThread guiThread;
        velquist::CWindowsServices platform(guiThread, velquist::ProgramExitWindows(), velquist::ProgramActionCalls(),
                                            velquist::ProgramExecutionState());
        // The front end is given copies and help out of the services, so it is made after them and
        // goes before them.
        velquist::CWin32FrontEnd frontEnd(applicationName, guiThread, platform.Services().copies,
                                          platform.Services().help);
        velquist::CVelquistApp app(platform.Services(), frontEnd, applicationName, CommandLine(), Arguments());
        app.InitInstance();
        exitCode = app.ExitCode();
    }

    ::OleUninitialize();
    ::WSACleanup();
    return exitCode;
}
