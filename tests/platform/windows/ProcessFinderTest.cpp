#include "SleeperCopy.h"
#include "platform/windows/CWinProcessFinder.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace velquist {
namespace {

using namespace std::chrono_literals;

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

// The swap must find the running copy however either path is spelled: the file decides, not the text.
TEST_F(WinProcessFinderTest, TheRunningCopyIsFoundByTheFileWhateverPathNamesIt)
{
    // Under Wine the C: drive is also reachable through Z:, the root of the host: another path, the same file.
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::string startedAs = m_program;
    if (unixName != nullptr) {
        char* name = unixName(Widen(m_program).c_str());
        ASSERT_NE(name, nullptr);
        startedAs = "Z:" + std::string(name);
        ::HeapFree(::GetProcessHeap(), 0, name);
        for (char& c : startedAs) {
            c = c == '/' ? '\\' : c;
        }
    }
    CSleeperCopy installed(startedAs, false, m_dir / "installed.ready");
    std::string verbatim = "\\\\?\\" + m_program; // taken as it stands: backslashes only
    std::replace(verbatim.begin(), verbatim.end(), '/', '\\');
    for (const std::string& asked : {m_program, verbatim, startedAs}) {
        SCOPED_TRACE(asked);
        CWinProcessFinder finder([&] { return asked; });
        EXPECT_EQ(finder.FindCopies(), std::vector<unsigned long> {installed.Id()});
    }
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
