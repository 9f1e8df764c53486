/*
 * Starts programs through one CreateProcessW call in the four-argument Spawn. The two-argument
 * Spawn closes the thread handle and hands the process handle to its caller, who must close it:
 * Start does so at once, StartAndWatch after its wait. StartHeld needs the thread handle as well,
 * so it calls the four-argument form itself and checks the file between the creation of the
 * process and its first instruction.
 */
#include "CWinProgramLauncher.h"

#include "WinText.h"
#include "base/PathNames.h"

#include <windows.h>

#include <algorithm>

namespace velquist {

namespace {

// Starts program with no arguments; false when it could not be started.
bool Spawn(const std::string& program, const std::string& workingFolder, DWORD flags, PROCESS_INFORMATION& process)
{
    // CreateProcessW would complete a relative name from the current folder, so such a name is
    // refused before the call.
    if (!IsAbsolutePath(program)) {
        return false;
    }
    const std::wstring application = Widen(program);
    // The command line holds the program's quoted name only: no arguments.
    std::wstring commandLine = L"\"" + application + L"\"";
    const std::wstring folder = Widen(workingFolder);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, hence a buffer of its own. A null folder
    // lets the new process inherit this one's current folder.
    return ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                            CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | flags, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &startup, &process)
        != FALSE;
}

HANDLE Spawn(const std::string& program, const std::string& workingFolder)
{
    PROCESS_INFORMATION process {};
    if (!Spawn(program, workingFolder, 0, process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

// The full path of the file that process was made from; empty when the system does not tell.
std::string ImagePath(HANDLE process)
{
    std::wstring path(32768, L'\0');
    // Goes in as the capacity and comes back as the length without the terminating zero.
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return {};
    }
    path.resize(size);
    return Narrow(path);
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

bool CWinProgramLauncher::StartHeld(const std::string& program, const std::string& workingFolder, IOutputFile& held)
{
    PROCESS_INFORMATION process {};
    if (!Spawn(program, workingFolder, CREATE_SUSPENDED, process)) {
        return false;
    }
    // The order matters: the thread is resumed only once StillAt has accepted the image path.
    // ResumeThread gives the earlier suspend count, or -1 on failure.
    const bool started
        = held.StillAt(ImagePath(process.hProcess)) && ::ResumeThread(process.hThread) != static_cast<DWORD>(-1);
    // TerminateProcess only begins the ending, so the wait gives the process up to five seconds to
    // be gone before the caller hears false.
    if (!started) {
        ::TerminateProcess(process.hProcess, ERROR_FILE_INVALID);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return started;
}

CWinProgramLauncher::WatchOutcome CWinProgramLauncher::StartAndWatch(const std::string& program,
                                                                     const std::string& workingFolder,
                                                                     std::chrono::milliseconds watch)
{
    const HANDLE process = Spawn(program, workingFolder);
    if (process == nullptr) {
        return WatchOutcome::Failed;
    }
    // A negative watch becomes 0, which looks once without waiting.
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
