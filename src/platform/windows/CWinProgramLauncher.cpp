#include "CWinProgramLauncher.h"

#include "WinText.h"
#include "base/PathNames.h"

#include <windows.h>

#include <algorithm>

namespace velquist {

namespace {

// Starts program with no arguments; the new process's handle, or null when it could not be started.
HANDLE Spawn(const std::string& program, const std::string& workingFolder)
{
    if (!IsAbsolutePath(program)) {
        return nullptr;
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
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace

bool CWinProgramLauncher::Start(const std::string& program, const std::string& workingFolder)
{
    const HANDLE process = Spawn(program, workingFolder);
    if (process == nullptr) {
        return false;
    }
    ::CloseHandle(process);
    return true;
}

CWinProgramLauncher::WatchOutcome CWinProgramLauncher::StartAndWatch(const std::string& program,
                                                                     const std::string& workingFolder,
                                                                     std::chrono::milliseconds watch)
{
    const HANDLE process = Spawn(program, workingFolder);
    if (process == nullptr) {
        return WatchOutcome::Failed;
    }
    const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(std::max<long long>(0, watch.count())));
    DWORD exitCode = 0;
    WatchOutcome outcome = WatchOutcome::Running; // it goes on by itself once this process has ended
    if (waited == WAIT_OBJECT_0) {
        outcome
            = ::GetExitCodeProcess(process, &exitCode) && exitCode == 0 ? WatchOutcome::ExitedOk : WatchOutcome::Failed;
    }
    ::CloseHandle(process);
    return outcome;
}

} // namespace velquist
