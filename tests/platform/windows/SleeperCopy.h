/*
 * Runs a helper program under a path of the test's choosing, so that code which looks for running
 * programs has a real process to find. The constructor copies and starts the helper, then waits
 * until it has written its ready file. After that the test can ask for its id, window and exit
 * code, and the destructor ends the process.
 */
#pragma once

#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace velquist {

// A copy of the sleeper helper under the given file name, started and waited for; ended with the test.
class CSleeperCopy {
public:
    CSleeperCopy(const std::string& path, bool ignoreClose, const std::string& readyFile)
    {
        // FolderOf keeps the final separator, so the helper's file name can be appended directly.
        const std::string helper = FolderOf(ProgramPath()) + VELQUIST_TEST_SLEEPER;
        EXPECT_TRUE(::CopyFileW(Widen(helper).c_str(), Widen(path).c_str(), FALSE)) << helper;
        // Both paths are quoted because they may contain spaces. CreateProcessW may write to the
        // command line, so it gets the string's own buffer.
        std::wstring commandLine = L"\"" + Widen(path) + L"\" \"" + Widen(readyFile) + L"\"";
        if (ignoreClose) {
            commandLine += L" --ignore-close";
        }
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info {};
        if (!::CreateProcessW(Widen(path).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info)) {
            ADD_FAILURE() << "could not start " << path;
            // m_process is still null here, which tells the destructor that there is nothing to
            // end.
            return;
        }
        ::CloseHandle(info.hThread);
        m_process = info.hProcess;
        m_id = info.dwProcessId;
        // Polls for at most 300 * 20ms = 6 seconds. If the file stays empty, HasWindow() is false.
        for (int i = 0; i < 300 && test::ReadFile(readyFile).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_hasWindow = test::ReadFile(readyFile) == "window";
    }
    // The destructor ends the process and closes the handle, so two objects must not share one.
    CSleeperCopy(const CSleeperCopy&) = delete;
    CSleeperCopy& operator=(const CSleeperCopy&) = delete;
    ~CSleeperCopy()
    {
        if (m_process != nullptr) {
            ::TerminateProcess(m_process, 9);
            ::WaitForSingleObject(m_process, 5000);
            ::CloseHandle(m_process);
        }
    }

    unsigned long Id() const { return m_id; }
    bool HasWindow() const { return m_hasWindow; }
    // The exit code once ended, none while it runs.
    std::optional<DWORD> ExitCode(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const
    {
        // With the default wait of 0 this only polls.
        if (::WaitForSingleObject(m_process, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        return code;
    }

    // "C:\\t\\a.exe" gives "C:\\t\\". Without a separator npos + 1 wraps to 0 and the result is
    // empty.
    static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

private:
    HANDLE m_process = nullptr;
    unsigned long m_id = 0;
    bool m_hasWindow = false;
};

} // namespace velquist
