#include "platform/windows/CWinProcessFinder.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// A copy of the sleeper helper under the given file name, started and waited for; ended with the test.
class CSleeperCopy {
public:
    CSleeperCopy(const std::string& path, bool ignoreClose, const std::string& readyFile)
    {
        const std::string helper = FolderOf(ProgramPath()) + VELQUIST_TEST_SLEEPER;
        EXPECT_TRUE(::CopyFileW(Widen(helper).c_str(), Widen(path).c_str(), FALSE)) << helper;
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
            return;
        }
        ::CloseHandle(info.hThread);
        m_process = info.hProcess;
        m_id = info.dwProcessId;
        for (int i = 0; i < 300 && test::ReadFile(readyFile).empty(); ++i) {
            std::this_thread::sleep_for(20ms);
        }
        m_hasWindow = test::ReadFile(readyFile) == "window";
    }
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
    std::optional<DWORD> ExitCode(std::chrono::milliseconds wait = 0ms) const
    {
        if (::WaitForSingleObject(m_process, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        return code;
    }

    static std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

private:
    HANDLE m_process = nullptr;
    unsigned long m_id = 0;
    bool m_hasWindow = false;
};

class WinProcessFinderTest : public ::testing::Test {
protected:
    WinProcessFinderTest()
    {
        ::CreateDirectoryW(Widen(m_installed).c_str(), nullptr);
        ::CreateDirectoryW(Widen(m_elsewhere).c_str(), nullptr);
    }

    test::CTempDir m_dir;
    // An install folder beyond the ANSI code page.
    std::string m_installed = m_dir / "Programme \xC3\xA4\xE6\x97\xA5";
    std::string m_elsewhere = m_dir / "elsewhere";
    std::string m_program = m_installed + "\\Velquist.exe";
    CWinProcessFinder m_finder {[this] { return m_program; }, 3000ms};
};

TEST_F(WinProcessFinderTest, FindsOnlyTheInstalledProgramsOwnProcess)
{
    EXPECT_FALSE(m_finder.FindRunningCopy());

    // The same file name in another folder is another program, whatever its name says.
    CSleeperCopy namesake(m_elsewhere + "\\Velquist.exe", false, m_dir / "namesake.ready");
    EXPECT_FALSE(m_finder.FindRunningCopy());
    EXPECT_FALSE(m_finder.CloseRunningCopy());
    EXPECT_FALSE(namesake.ExitCode().has_value());

    CSleeperCopy installed(m_program, false, m_dir / "installed.ready");
    const auto ids = m_finder.FindCopies();
    ASSERT_EQ(ids.size(), 1U);
    EXPECT_EQ(ids[0], installed.Id());

    // The path as written by hand (other case, forward slashes) names the same file.
    std::string spelled = m_program;
    for (char& c : spelled) {
        c = c == '\\' ? '/' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    CWinProcessFinder byHand([&] { return spelled; });
    EXPECT_TRUE(byHand.FindRunningCopy());
}

TEST_F(WinProcessFinderTest, ACopyThatClosesOnRequestEndsByItself)
{
    CSleeperCopy installed(m_program, false, m_dir / "installed.ready");
    if (!installed.HasWindow()) {
        GTEST_SKIP() << "no window can be created here, so none can be asked to close";
    }
    EXPECT_TRUE(m_finder.CloseRunningCopy());
    EXPECT_EQ(installed.ExitCode(5000ms), std::optional<DWORD>(0));
    EXPECT_FALSE(m_finder.FindRunningCopy());
}

TEST_F(WinProcessFinderTest, ACopyThatIgnoresTheRequestIsEnded)
{
    CSleeperCopy installed(m_program, true, m_dir / "installed.ready");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_finder.CloseRunningCopy());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2500ms);
    EXPECT_EQ(installed.ExitCode(5000ms), std::optional<DWORD>(1));
    EXPECT_FALSE(m_finder.FindRunningCopy());
}

} // namespace
} // namespace velquist
