/*
 * Exercises the file installer on real files in a temporary folder. An update goes through
 * StageCopy, which puts a copy beside the target, then SwapIn, which moves it into the target's
 * place and keeps the old file as a backup, and ends with Commit, which drops the backup, or
 * RollBack, which restores it. The last test starts this same executable as a second process that
 * repeats the cycle, kills it and checks that the target was there throughout. Two environment
 * variables turn that process into the updater while its globals are initialised, before a test
 * can run.
 */
#include "platform/windows/CWinFileInstaller.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// The two contents differ in both letter and length, so a truncated or mixed file equals neither.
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
        // The names come in whatever order the file system gives, so a caller that expects several
        // has to sort them.
        std::vector<std::string> names;
        WIN32_FIND_DATAW found {};
        HANDLE search = ::FindFirstFileW(Widen(m_folder + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            const std::string name = Narrow(found.cFileName);
            if (name != "." && name != ".." && name != "Velquist.exe") {
                names.push_back(name);
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    test::CTempDir m_dir;
    // The UTF-8 bytes C3 A4 put a non-ASCII letter in the path, so a step that took the name for
    // ANSI text would miss the folder.
    std::string m_folder = m_dir / "Inst\xC3\xA4lliert";
    std::string m_target = m_folder + "\\Velquist.exe";
    std::string m_download = m_dir / "VelquistDownload.exe";
    CWinFileInstaller m_installer;
};

TEST_F(WinFileInstallerTest, SwapKeepsTheOldFileUntilCommitted)
{
    EXPECT_TRUE(m_installer.CanReplaceFilesIn(m_folder));
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    EXPECT_EQ(test::ReadFile(staged), kNew);
    EXPECT_EQ(test::ReadFile(m_target), kOld);

    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_EQ(test::ReadFile(m_target), kNew);
    EXPECT_EQ(test::ReadFile(CWinFileInstaller::BackupPath(m_target)), kOld);

    // Until this call the old content can still be brought back from the backup; afterwards only
    // the new file is left.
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
    // The first roll back used up the backup, so a second has nothing to restore and must report
    // that.
    EXPECT_FALSE(m_installer.RollBack(m_target));
}

TEST_F(WinFileInstallerTest, AFirstInstallHasNoBackup)
{
    ::DeleteFileW(Widen(m_target).c_str());
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_EQ(test::ReadFile(m_target), kNew);
    // There was no old file to set aside, so Commit has to cope with a missing backup.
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
    // Staging still works while the target is held, since it only writes a new file beside it; the
    // swap is the step that must fail.
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    EXPECT_FALSE(m_installer.SwapIn(staged, m_target, error));
    EXPECT_FALSE(error.empty());
    ::CloseHandle(held);
    EXPECT_EQ(test::ReadFile(m_target), kOld);
    m_installer.Discard(staged);
    // The second call finds the staged copy already gone and must do no harm.
    m_installer.Discard(staged);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WinFileInstallerTest, AMissingSourceStagesNothing)
{
    std::string error;
    EXPECT_TRUE(m_installer.StageCopy(m_dir / "missing.exe", m_target, error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_FALSE(m_installer.CanReplaceFilesIn(m_dir / "no such folder"));
}

// The updater of the next test: this program started with VELQUIST_SWAP_TARGET set installs the new file over
// and over, before any test, until it is killed.
const bool kRanAsUpdater = [] {
    // Read as UTF-16: the C library's narrow copy of the environment is in the ANSI code page, not UTF-8.
    const wchar_t* wideTarget = ::_wgetenv(L"VELQUIST_SWAP_TARGET");
    const wchar_t* wideSource = ::_wgetenv(L"VELQUIST_SWAP_SOURCE");
    // In an ordinary run the variables are not set, so initialisation finishes and the tests run.
    // With both set the loop below never returns, and main is not reached.
    if (wideTarget == nullptr || wideSource == nullptr) {
        return false;
    }
    const std::string target = Narrow(wideTarget);
    const std::string source = Narrow(wideSource);
    CWinFileInstaller installer;
    // Even rounds commit and odd ones roll back, so the kill can fall into either path. Round 0
    // commits, which leaves a different file at the target for good, the sign that the test waits
    // for. A round that fails is simply followed by another.
    for (int round = 0;; ++round) {
        std::string error;
        const std::string staged = installer.StageCopy(source, target, error);
        if (!staged.empty() && installer.SwapIn(staged, target, error)) {
            if (round % 2 == 0) {
                installer.Commit(target);
            } else {
                installer.RollBack(target);
            }
        }
    }
}();

// The file that a path names, by its identity on its volume.
unsigned long long FileIndex(const std::string& path)
{
    // Access 0 asks for the file's attributes only, and sharing everything, deletion included,
    // keeps this look from blocking the updater's swap.
    HANDLE file = ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301; a file that cannot be opened gives 0.
    return ok ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

// The installed program exists, whole, at every moment, even when the updater is killed in the middle.
TEST_F(WinFileInstallerTest, TheInstalledProgramSurvivesAKilledUpdater)
{
    // The download gets the same bytes as the installed program, so the content expected at the
    // end is kOld wherever the kill falls. Only the file's identity then shows that a swap took
    // place.
    test::WriteFile(m_download, kOld);
    const unsigned long long original = FileIndex(m_target);
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_TARGET", Widen(m_target).c_str());
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_SOURCE", Widen(m_download).c_str());
    // Kept in a string of its own because CreateProcessW may write to the command line; the quotes
    // hold a path with blanks together. The child receives the two variables set above because a
    // null environment argument passes on this process's own.
    std::wstring commandLine = L"\"" + Widen(ProgramPath()) + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION updater {};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &updater));
    ::CloseHandle(updater.hThread);

    std::atomic<bool> stop {false};
    std::atomic<int> missing {0};
    std::atomic<int> looks {0};
    // Looks without a pause, to catch even a short gap in which the target's name does not exist.
    // It uses the locals above by reference, so it must be joined before they go.
    std::thread watcher([&] {
        while (!stop) {
            if (::GetFileAttributesW(Widen(m_target).c_str()) == INVALID_FILE_ATTRIBUTES) {
                ++missing;
            }
            ++looks;
        }
    });
    // Killed once it has been installing for a while (a program can take a moment to start under Wine).
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool installing = false;
    // The assignment inside the condition keeps the last answer, so installing stays false if the
    // deadline passes first.
    while (!(installing = FileIndex(m_target) != original) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    // Lets further rounds go by, so that the kill lands at an arbitrary point of the cycle.
    std::this_thread::sleep_for(500ms);
    ::TerminateProcess(updater.hProcess, 9);
    ::WaitForSingleObject(updater.hProcess, 5000);
    ::CloseHandle(updater.hProcess);
    // The watcher is stopped only after the wait for the process to end, so its looks also cover
    // the kill itself.
    stop = true;
    watcher.join();

    EXPECT_EQ(missing.load(), 0) << "of " << looks.load() << " looks";
    EXPECT_EQ(test::ReadFile(m_target), kOld);
    EXPECT_TRUE(installing) << "the updater installed nothing";
    // What the killed updater left (a staged copy, a backup) is beside the program, never in its place.
    for (const std::string& name : Leftovers()) {
        EXPECT_EQ(name.front(), '.') << name;
    }

    // The next install clears away the staged copies left behind, and only those.
    const std::string kept[] = {".Velquist.exe.new-short", "Velquist.exe.new-abcdefgh"};
    for (const std::string& name : kept) {
        test::WriteFile(m_folder + "\\" + name, "x");
    }
    test::WriteFile(m_folder + "\\.Velquist.exe.new-zzzzzzzz", "left by an earlier updater");
    std::string error;
    const std::string staged = m_installer.StageCopy(m_download, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    m_installer.Commit(m_target);
    std::vector<std::string> left = Leftovers();
    // A dot sorts before V, which gives the order in which kept lists its names. The exact match
    // also requires that no backup is left.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>(std::begin(kept), std::end(kept)));
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_TARGET", nullptr);
    ::SetEnvironmentVariableW(L"VELQUIST_SWAP_SOURCE", nullptr);
}

} // namespace
} // namespace velquist
