#include "CWinProgramLauncher.h"

#include "WinText.h"
#include "app/PathNames.h"

#include <windows.h>

namespace velquist {

bool CWinProgramLauncher::Start(const std::string& program, const std::string& workingFolder)
{
    if (!IsAbsolutePath(program)) {
        return false;
    }
    const std::wstring application = Widen(program);
    // The command line holds the program's quoted name only: no arguments.
    std::wstring commandLine = L"\"" + application + L"\"";
    const std::wstring folder = Widen(workingFolder);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

} // namespace velquist
