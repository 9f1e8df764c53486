/*
 * Tests the staged replacement of an installed program on a real Windows file system. The fixture
 * sets up a target with old bytes and a download with new ones. StageCopy writes the new bytes
 * beside the target, SwapIn puts them in place and sets the old file aside, then Commit drops that
 * backup or RollBack restores it. Leftovers shows whether anything else stayed in the folder. The
 * last two tests form a pair: one process installs in an endless loop while the other watches the
 * target and kills it.
 */
#include "platform/windows/CWinFileInstaller.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// The two contents differ in letter and in length (307200 and 409600 bytes), so a file that is cut
// short or mixed from both equals neither.
const std::string kOld(300 * 1024, 'o');
const std::string kNew(400 * 1024, 'n');

class WinFileInstallerTest : public ::testing::Test {
protected:
    WinFileInstallerTest()
    {
        ::CreateDirectoryW(Widen(m_folder).c_str(), nullptr);
        test::WriteFile(m_target, kOld);
        test::WriteFile(m_download, kNew);
    }

    // Names in the folder other than the target: what an install left behind.
    std::vector<std::string> Leftovers()
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found {};
        HANDLE search = ::FindFirstFileW(Widen(m_folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        // FindFirstFileW has already filled in the first entry, so the body must run before
        // FindNextFileW replaces it.
        do {
            const std::string name = Narrow(found.cFileName);
            if (name != "." && name != ".." && name != "Velquist.exe") {
                names.push_back(name);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    // The order of these members matters: the paths are built from the ones above them, and all
    // are ready before the constructor body creates the folder and fills it.
    test::CTempDir m_dir;
    // C3 A4 is the UTF-8 form of a non-ASCII letter, so these tests also cover paths that need
    // Widen. The l that follows is no hex digit and so ends the escape; a letter from a to f would
    // be read as part of it.
    std::string m_folder = m_dir / "Inst\xC3\xA4lliert";
    std::string m_target = m_folder + "\\Velquist.exe";
    // Lies outside m_folder, so the download itself does not count as a leftover.
    std::string m_download = m_dir / "VelquistDownload.exe";
    CWinFileInstaller m_installer;
};

TEST_F(WinFileInstallerTest, SwapKeepsTheOldFileUntilCommitted)
{
    EXPECT_TRUE(m_installer.CanReplaceFilesIn(m_folder));
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    // Later steps need the staged path, so an empty one ends the test here and prints the reason.
    ASSERT_FALSE(staged.empty()) << error;
    EXPECT_EQ(test::ReadFile(staged), kNew);
    EXPECT_EQ(test::ReadFile(m_target), kOld);

    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_EQ(test::ReadFile(m_target), kNew);
    EXPECT_EQ(test::ReadFile(CWinFileInstaller::BackupPath(m_target)), kOld);

    m_installer.Commit(m_target);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(test::ReadFile(m_target), kNew);
}

TEST_F(WinFileInstallerTest, RollBackPutsTheOldFileBack)
{
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    ASSERT_TRUE(m_installer.RollBack(m_target));
    EXPECT_EQ(test::ReadFile(m_target), kOld);
    EXPECT_TRUE(Leftovers().empty());
    // The first RollBack used up the backup, so a second one has nothing to restore and reports
    // false.
    EXPECT_FALSE(m_installer.RollBack(m_target));
}

// With no target present, SwapIn has no old file to set aside and must still succeed, and Commit
// must cope with there being no backup.
TEST_F(WinFileInstallerTest, AFirstInstallHasNoBackup)
{
    ::DeleteFileW(Widen(m_target).c_str());
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_EQ(test::ReadFile(m_target), kNew);
    m_installer.Commit(m_target);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WinFileInstallerTest, AProgramInUseIsNotReplacedAndStaysWhole)
{
    // Opened as a running image is: shared for reading only, so it can be neither deleted nor written.
    HANDLE held
        = ::CreateFileW(Widen(m_target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    // Renaming a file needs delete access to it, which the held handle does not share, so the swap
    // cannot move the old file away. Staging still works because it only adds a file beside it.
    EXPECT_FALSE(m_installer.SwapIn(staged, m_target, error));
    EXPECT_FALSE(error.empty());
    ::CloseHandle(held);
    EXPECT_EQ(test::ReadFile(m_target), kOld);
    // After a failed swap the staged copy is still there and the caller has to discard it. The
    // second call finds no file and must do no harm.
    m_installer.Discard(staged);
    m_installer.Discard(staged);
    EXPECT_TRUE(Leftovers().empty());
}

// A failed copy must return an empty path, give a reason and leave no partial file in the install
// folder.
TEST_F(WinFileInstallerTest, AMissingSourceStagesNothing)
{
    std::string error;
    EXPECT_TRUE(m_installer.StageCopy(m_dir / "missing.exe", m_target, error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_FALSE(m_installer.CanReplaceFilesIn(m_dir / "no such folder"));
}

// Run by the next test in a process of its own: installs the new file over and over until it is killed.
TEST_F(WinFileInstallerTest, DISABLED_InstallUntilKilled)
{
    // The paths come from the parent through the environment, because the fixture in this process
    // has set up a target of its own.
    const char* target = std::getenv("VELQUIST_SWAP_TARGET");
    const char* source = std::getenv("VELQUIST_SWAP_SOURCE");
    ASSERT_TRUE(target != nullptr && source != nullptr);
    for (int round = 0;; ++round) {
        std::string error;
        const std::string staged = m_installer.StageCopy(source, target, error);
        if (!staged.empty() && m_installer.SwapIn(staged, target, error)) {
            // Even rounds commit and odd rounds roll back, so the kill can fall into either way of
            // ending an install.
            if (round % 2 == 0) {
                m_installer.Commit(target);
            } else {
                m_installer.RollBack(target);
            }
        }
    }
}

// The installed program exists, whole, at every moment, even when the updater is killed in the middle.
TEST_F(WinFileInstallerTest, TheInstalledProgramSurvivesAKilledUpdater)
{
    // Old and new bytes are made equal here. The target must then read as kOld whether the kill
    // comes before a swap, after it or after a rollback.
    test::WriteFile(m_download, kOld);
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_TARGET", Widen(m_target).c_str());
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_SOURCE", Widen(m_download).c_str());
    // Kept in a writable string because CreateProcessW may change the command line it is given.
    // The quotes hold a program path with spaces together.
    std::wstring commandLine = L"\"" + Widen(ProgramPath())
        + L"\" --gtest_also_run_disabled_tests --gtest_filter=WinFileInstallerTest.DISABLED_InstallUntilKilled";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // The handles themselves stay null from the zeroed struct, which keeps the child's test output
    // out of this program's.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION updater {};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &updater));
    ::CloseHandle(updater.hThread);

    std::atomic<bool> stop {false};
    std::atomic<int> missing {0};
    std::atomic<int> looks {0};
    // The thread uses the locals by reference, so it has to be joined before they go out of scope.
    std::thread watcher([&] {
        while (!stop) {
            if (::GetFileAttributesW(Widen(m_target).c_str()) == INVALID_FILE_ATTRIBUTES) {
                ++missing;
            }
            ++looks;
        }
    });
    // Gives the updater time for many rounds. TerminateProcess only starts the ending, so the wait
    // on the process handle comes before the target is read.
    std::this_thread::sleep_for(1500ms);
    ::TerminateProcess(updater.hProcess, 9);
    ::WaitForSingleObject(updater.hProcess, 5000);
    ::CloseHandle(updater.hProcess);
    // Set only after the wait for the updater, so that a gap at the moment of the kill is counted
    // too.
    stop = true;
    watcher.join();

    EXPECT_EQ(missing.load(), 0) << "of " << looks.load() << " looks";
    EXPECT_EQ(test::ReadFile(m_target), kOld);
    // What the killed updater left (a staged copy, a backup) is beside the program, never in its place.
    for (const std::string& name : Leftovers()) {
        EXPECT_EQ(name.front(), '.') << name;
    }
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_TARGET", nullptr);
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_SOURCE", nullptr);
}

} // namespace
} // namespace velquist
