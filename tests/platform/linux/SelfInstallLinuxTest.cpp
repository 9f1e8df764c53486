/*
 * Tests the Linux side of installing an update on real files and processes: finding and closing a
 * running copy, replacing the program file, starting a program and watching it, and at the end
 * InstallDownloadedCopy with these parts joined. The programs are shell scripts or renamed copies
 * of system programs in temporary folders. A replacement runs as StageCopy, SwapIn and then Commit
 * or RollBack, while Discard drops a staged copy that was not swapped in. In the joined test the
 * registry store and the message boxes are fakes, and what they recorded is checked with the
 * files.
 */
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/linux/CFileInstaller.h"
#include "platform/linux/CProcessFinder.h"
#include "platform/linux/CProgramLauncher.h"
#include "platform/linux/FileSystem.h"
#include "settings/Registry.h"
#include "support/MinisignTestKey.h"
#include "support/TestSupport.h"
#include "update/SelfInstall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CChildProcess;
using test::CTempDir;
using test::ReadFile;
using test::WaitFor;
using test::WriteFile;

// A program name no other process on the machine has, so that the finder never touches anyone else's.
std::string UniqueName()
{
    // The pid keeps test runs going on at the same time apart, and the random number does so for
    // runs that get the same pid. With five digits each the name has 8 + 5 + 1 + 5 = 19
    // characters, more than the 15 the kernel keeps as a process's short name.
    std::random_device random;
    return "VqFinder" + std::to_string(::getpid()) + "x" + std::to_string(random() % 100000);
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char above 127 can be; hence the
        // cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

CChildProcess::Options Command(std::vector<std::string> args)
{
    CChildProcess::Options options;
    options.args = std::move(args);
    return options;
}

// A copy of a system program under another name, so that its process carries that name.
std::string CopyProgram(const CTempDir& dir, const std::string& from, const std::string& name)
{
    // The name may contain a subfolder, as in "lower/name", but that folder must exist already.
    // copy_file throws if the target exists, so a name can be used once per folder.
    const std::string path = dir / name;
    std::filesystem::copy_file(from, path);
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(ProcessFinderTest, FindsTheInstalledProgramAndClosesIt)
{
    CTempDir dir;
    const std::string program = CopyProgram(dir, "/bin/sleep", UniqueName());
    CChildProcess copy(Command({program, "60"}));
    CProcessFinder finder([program] { return program; });
    // The child carries the program's path only after its exec, so the first lookups may find
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return finder.FindRunningCopy(); }, 5s));

    pid_t pid = 0;
    // The pidfd belongs to the caller, who has to close it. Unlike the pid it keeps meaning the
    // same process, even if the number is used again later.
    const int pidfd = finder.FindProcessByName(pid);
    ASSERT_GE(pidfd, 0);
    ::close(pidfd);
    EXPECT_EQ(pid, copy.Pid());

    // A copy whose file was deleted or replaced under it is still a running copy.
    std::filesystem::remove(program);
    // Once the file is gone, Linux shows the process's exe link with " (deleted)" behind the path,
    // so a plain comparison with the installed path would miss it. After the rewrite below, the
    // path exists again but names a different file from the one being run.
    EXPECT_TRUE(finder.FindRunningCopy());
    WriteFile(program, "#!/bin/sh\n", 0755);
    EXPECT_TRUE(finder.FindRunningCopy());

    EXPECT_TRUE(finder.CloseRunningCopy());
    const std::optional<int> status = copy.Wait(5s);
    ASSERT_TRUE(status.has_value());
    // SIGTERM as the cause of death shows that the close request was enough and no SIGKILL was
    // needed.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_FALSE(finder.FindRunningCopy());
    EXPECT_FALSE(finder.CloseRunningCopy());
}

TEST(ProcessFinderTest, KillsACopyThatIgnoresTheCloseRequest)
{
    CTempDir dir;
    const std::string program = CopyProgram(dir, "/bin/bash", UniqueName());
    const std::string ready = dir / "ready";
    // The ready file is written after the trap is set. Without waiting for it, the SIGTERM could
    // arrive while bash still has the default action, and the copy would end without needing
    // SIGKILL. The loop keeps bash itself, the process with the unique name, alive.
    CChildProcess copy(Command({program, "-c", "trap '' TERM; : >'" + ready + "'; while :; do sleep 1; done"}));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(ready); }, 5s));
    CProcessFinder finder([program] { return program; }, 300ms);

    EXPECT_TRUE(finder.CloseRunningCopy());
    const std::optional<int> status = copy.Wait(5s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

// No process namespace hides anything here: programs of the very same name in other folders, in any case, run
// beside the installed one's folder and must survive, as must the installed program run by another user.
TEST(ProcessFinderTest, LeavesSameNamedProgramsElsewhereAndOtherUsersAlone)
{
    CTempDir installed;
    CTempDir elsewhere;
    ::chmod(installed.Path().c_str(), 0755);
    const std::string name = UniqueName();
    const std::string program = CopyProgram(installed, "/bin/sleep", name);
    std::filesystem::create_directories(elsewhere / "lower");
    CChildProcess sameName(Command({CopyProgram(elsewhere, "/bin/sleep", name), "60"}));
    CChildProcess otherCase(Command({CopyProgram(elsewhere, "/bin/sleep", "lower/" + Lower(name)), "60"}));
    // This one lies in the installed folder itself and its name begins with the program's name, so
    // a comparison by folder or by prefix would wrongly catch it.
    CChildProcess longerName(Command({CopyProgram(installed, "/bin/sleep", name + "Download"), "60"}));
    std::optional<CChildProcess> otherUser;
    // Switching to another user needs root; in an ordinary run otherUser stays empty and its
    // checks are left out.
    if (::geteuid() == 0) {
        // setpriv changes the ids and then execs the program, so the pid stays the same. User 4242
        // can reach the file because the installed folder was opened to 0755 above.
        otherUser.emplace(Command({"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups", program, "60"}));
        ASSERT_TRUE(WaitFor(
            [&] {
                // The link can be unreadable for a moment or still name setpriv. The error_code
                // form turns a failure into an empty path, so the wait tries again instead of
                // throwing.
                std::error_code ec;
                return std::filesystem::read_symlink("/proc/" + std::to_string(otherUser->Pid()) + "/exe", ec)
                    == program;
            },
            5s));
    }
    // Before its exec the child's link names another program. A search at that moment would pass
    // over it for the wrong reason, and its survival would prove nothing.
    ASSERT_TRUE(WaitFor(
        [&] {
            std::error_code ec;
            return std::filesystem::read_symlink("/proc/" + std::to_string(sameName.Pid()) + "/exe", ec).filename()
                == name;
        },
        5s));
    CProcessFinder finder([program] { return program; }, 100ms);
    EXPECT_FALSE(finder.FindRunningCopy());
    EXPECT_FALSE(finder.CloseRunningCopy());
    EXPECT_TRUE(sameName.Running());
    EXPECT_TRUE(otherCase.Running());
    EXPECT_TRUE(longerName.Running());
    if (otherUser) {
        EXPECT_TRUE(otherUser->Running());
    }
}

// Gives each test a fresh folder with an installed program and, outside the install folder, a
// downloaded one.
class FileInstallerTest : public ::testing::Test {
protected:
    FileInstallerTest()
    {
        std::filesystem::create_directories(m_install);
        // The two modes differ on purpose: 0750 on the installed program and 0600 on the download
        // show which file a staged copy takes its permissions from.
        WriteFile(m_target, "old program", 0750);
        WriteFile(m_source, "new program, a little longer", 0600);
    }

    // Lists hidden names too, so a leftover staged copy or backup shows up. Sorting is needed
    // because directory_iterator promises no order and the tests compare whole lists.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_install)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    CTempDir m_dir;
    const std::string m_install = m_dir / "install";
    const std::string m_target = m_install + "/Velquist";
    const std::string m_source = m_dir / "VelquistDownload";
    CFileInstaller m_installer;
};

TEST_F(FileInstallerTest, StagesSwapsAndCommits)
{
    std::string error;
    const std::string staged = m_installer.StageCopy(m_source, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    // The staged copy lies in the target's own folder, hence on the same file system, where a
    // rename can replace the program in one step.
    EXPECT_EQ(std::filesystem::path(staged).parent_path(), m_install);
    EXPECT_EQ(ReadFile(staged), ReadFile(m_source));
    struct stat info { };
    ASSERT_EQ(::stat(staged.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750U); // the permissions of the program it replaces

    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_EQ(ReadFile(m_target), "new program, a little longer");
    // From SwapIn until Commit or RollBack the previous program is kept at BackupPath; this is
    // what a rollback depends on.
    EXPECT_EQ(ReadFile(CFileInstaller::BackupPath(m_target)), "old program");

    m_installer.Commit(m_target);
    EXPECT_EQ(FolderEntries(), std::vector<std::string> {"Velquist"});
}

TEST_F(FileInstallerTest, RollBackPutsThePreviousProgramBack)
{
    std::string error;
    const std::string staged = m_installer.StageCopy(m_source, m_target, error);
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    EXPECT_TRUE(m_installer.RollBack(m_target));
    EXPECT_EQ(ReadFile(m_target), "old program");
    EXPECT_EQ(FolderEntries(), std::vector<std::string> {"Velquist"});
}

// An updater ended half way (killed, power lost) leaves its staged copy; the next install removes it, but
// nothing else: not another program's, nor what a link there points to.
TEST_F(FileInstallerTest, StagedCopiesLeftByAnInterruptedInstallAreRemoved)
{
    WriteFile(m_install + "/.Velquist.new-Ab12Cd", "staged by a killed updater", 0600);
    WriteFile(m_install + "/.Other.new-Ab12Cd", "not ours", 0600);
    WriteFile(m_dir / "outside", "precious", 0600);
    std::filesystem::create_symlink(m_dir / "outside", m_install + "/.Velquist.new-Zz99Yy");
    std::string error;
    const std::string staged = m_installer.StageCopy(m_source, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    m_installer.Commit(m_target);
    // The regular file .Velquist.new-Ab12Cd is the one that went. The link stays although its name
    // fits a staged copy, and the list is in byte order, where '.' sorts before 'V'.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string> {".Other.new-Ab12Cd", ".Velquist.new-Zz99Yy", "Velquist"}));
    EXPECT_EQ(ReadFile(m_dir / "outside"), "precious");
}

TEST_F(FileInstallerTest, FirstInstallGetsAProgramsPermissions)
{
    // With no installed program there are no permissions to take over: the result is 0755, not the
    // download's 0600. Commit also has to cope with there being no backup.
    std::filesystem::remove(m_target);
    std::string error;
    const std::string staged = m_installer.StageCopy(m_source, m_target, error);
    ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
    m_installer.Commit(m_target);
    struct stat info { };
    ASSERT_EQ(::stat(m_target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755U);
    EXPECT_EQ(FolderEntries(), std::vector<std::string> {"Velquist"});
}

TEST_F(FileInstallerTest, FailuresLeaveTheInstalledPathAsItWas)
{
    std::string error;
    EXPECT_TRUE(m_installer.StageCopy(m_dir / "missing", m_target, error).empty());
    EXPECT_EQ(error, "No such file or directory.");
    // A failed staging leaves no partial copy behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string> {"Velquist"});

    // A folder where the program should be cannot be replaced by a file.
    std::filesystem::remove(m_target);
    std::filesystem::create_directories(m_target + "/inside");
    // Staging works even with a folder at the target path; the failure comes at SwapIn.
    const std::string staged = m_installer.StageCopy(m_source, m_target, error);
    ASSERT_FALSE(staged.empty()) << error;
    // Cleared so that the text checked below can only come from SwapIn.
    error.clear();
    EXPECT_FALSE(m_installer.SwapIn(staged, m_target, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(m_target + "/inside"));
    // After a failed SwapIn the staged copy is still there and the caller has to discard it, or
    // the list below would show a second entry.
    m_installer.Discard(staged);
    EXPECT_EQ(FolderEntries(), std::vector<std::string> {"Velquist"});
}

TEST_F(FileInstallerTest, TheProgramPathIsCompleteAtEveryMoment)
{
    // The contents differ in both letter and length, so a file that is cut off or mixed from the
    // two equals neither.
    const std::string oldContent(64 * 1024, 'o');
    const std::string newContent(96 * 1024, 'n');
    WriteFile(m_target, oldContent, 0755);
    WriteFile(m_source, newContent, 0755);
    std::atomic<bool> done {false};
    std::atomic<int> bad {0};
    // The reader thread just counts bad reads in an atomic; the count is checked after the join.
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = ReadFile(m_target);
            if (seen != oldContent && seen != newContent) {
                ++bad;
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        std::string error;
        const std::string staged = m_installer.StageCopy(m_source, m_target, error);
        ASSERT_TRUE(m_installer.SwapIn(staged, m_target, error)) << error;
        // Round 0 puts the previous program back and round 1 keeps the new one, so the reader runs
        // alongside both ways of finishing a swap.
        if (i % 2 == 0) {
            m_installer.RollBack(m_target);
        } else {
            m_installer.Commit(m_target);
        }
    }
    // Has to come before the join, since the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(FileInstallerTest, KnowsWhichFoldersItCanWrite)
{
    EXPECT_TRUE(m_installer.CanReplaceFilesIn(m_install));
    EXPECT_FALSE(m_installer.CanReplaceFilesIn(m_dir / "missing"));
    EXPECT_FALSE(m_installer.CanReplaceFilesIn(m_target));
    // Root passes the usual permission checks, so a folder of root's can serve as the unwritable
    // one only for an ordinary user. A run as root does the check in a child that gives up its
    // rights.
    if (::geteuid() != 0) {
        EXPECT_FALSE(m_installer.CanReplaceFilesIn("/usr/bin"));
        return;
    }
    // As another user, a folder of root's (as a package manager installs it) is not writable.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the process may no longer change it. The child then
        // leaves through _exit with its verdict as exit code, so no destructors run in it and the
        // temporary folder stays for the parent.
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        CFileInstaller installer;
        ::_exit(ok && !installer.CanReplaceFilesIn(m_install) && !installer.CanReplaceFilesIn("/usr/bin") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProgramLauncherTest, StartsInTheWorkingFolder)
{
    CTempDir dir;
    const std::string script = dir / "program";
    // The script writes to out.tmp and renames it when done. The wait below looks for "out", so it
    // cannot find a file that is still empty.
    WriteFile(script,
              "#!/bin/sh\npwd > \"" + dir / "out.tmp" + "\" && mv \"" + dir / "out.tmp" + "\" \"" + dir / "out"
                  + "\"\n",
              0755);
    const std::string folder = dir / "work";
    std::filesystem::create_directories(folder);
    CProgramLauncher launcher;
    ASSERT_TRUE(launcher.Start(script, folder));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir / "out"); }, 5s));
    EXPECT_EQ(ReadFile(dir / "out"), folder + "\n");
    EXPECT_FALSE(launcher.Start(dir / "missing", folder));
    EXPECT_FALSE(launcher.Start("sleep", folder)) << "a bare name is never looked up in PATH";
}

// The updater's watch of the new build: it came up when it still runs at the end, or ended with 0 before.
TEST(ProgramLauncherTest, WatchTellsWhetherTheProgramCameUp)
{
    using Outcome = IProgramLauncher::WatchOutcome;
    CTempDir dir;
    struct Case {
        const char* body;
        Outcome outcome;
    };
    // $0 is the script's path and $$ its pid. As exec keeps the pid, program.pid names the sleep
    // that goes on running after the watch, and the test ends it by that number. Death by a signal
    // counts as failed, just like a nonzero exit code.
    const Case cases[] = {
        {"echo $$ >\"$0.pid\"; exec sleep 30", Outcome::Running},
        {"exit 0", Outcome::ExitedOk},
        {"exit 3", Outcome::Failed},
        {"kill -SEGV $$", Outcome::Failed},
    };
    CProgramLauncher launcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        WriteFile(dir / "program", std::string("#!/bin/sh\n") + c.body + "\n", 0755);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(launcher.StartAndWatch(dir / "program", dir.Path(), 700ms), c.outcome);
        if (c.outcome != Outcome::Running) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "an ended program ends the watch";
        }
        std::filesystem::remove(dir / "program");
    }
    EXPECT_EQ(launcher.StartAndWatch(dir / "missing", dir.Path(), 700ms), Outcome::Failed);
    // "true" exists in PATH and would exit with 0, so Failed shows that a bare name is not looked
    // up here either.
    EXPECT_EQ(launcher.StartAndWatch("true", dir.Path(), 700ms), Outcome::Failed);
    const std::string pid = ReadFile(dir / "program.pid");
    ASSERT_FALSE(pid.empty());
    ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL); // the program that still ran, by its own id
}

// The whole updater on real files and processes: a signed new build that dies at once is swapped out again,
// and the previous build is back in place and running; one that comes up stays.
TEST(SelfInstallLinuxTest, ANewBuildThatDoesNotComeUpIsRolledBackAndThePreviousOneStarted)
{
    struct Case {
        const char* name;
        const char* newBody;
        bool kept;
    };
    const Case cases[] = {
        {"crashes at start", "exit 1", false},
        {"comes up", ": >\"$0.started\"; exec sleep 30", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string install = dir / "install";
        const std::string temp = dir / "private";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(temp);
        // Each build writes its pid beside itself under a name of its own: Velquist.old-started
        // for the previous build, Velquist.pid for the new one. The files therefore tell which of
        // the two ran from the same path.
        const std::string oldBuild = "#!/bin/sh\necho $$ >\"$0.old-started\"\nexec sleep 30\n";
        const std::string newBuild = std::string("#!/bin/sh\necho $$ >\"$0.pid\"\n") + c.newBody + "\n";
        WriteFile(install + "/Velquist", oldBuild, 0755);
        WriteFile(temp + "/VelquistDownload", newBuild, 0700);
        const test::TestKey key;
        WriteFile(temp + "/VelquistDownload.minisig", key.Sign(newBuild, test::Trusted("1.0.0.7")));

        CFakeRegistryStore store;
        CFakeMessageBox boxes;
        store.SetString(kSettingsKey, kRunLocation, install);
        CLinuxFileSystem system;
        // The finder's callback works out the program path from the install folder stored above.
        // It holds references to store and system, so both have to outlive the finder.
        CProcessFinder finder([&store, &system] { return InstalledProgramPath(store, system); }, 100ms);
        CFileInstaller files;
        CProgramLauncher launcher;
        // The lambda returns at once, so pauses made through it take no time. The temporary folder
        // is passed with its trailing slash.
        SelfInstallContext context {
            finder,     files,  system,  launcher,        store, boxes, [](std::chrono::milliseconds) {},
            temp + "/", "1007", "1.007", key.PublicLine()};
        context.fileVersion = {1, 0, 0, 7};
        // The crashing build ends well within this watch; the other one sleeps for 30 s and so is
        // still running when it is over.
        context.startWatch = 1500ms;
        InstallDownloadedCopy(context);

        const auto records = boxes.Records();
        ASSERT_FALSE(records.empty());
        // This message comes first in both cases, even when the new build is taken back
        // afterwards; the rollback adds a second one.
        EXPECT_EQ(records[0].text, "Version 1.007 of Velquist has been installed to " + install + "/Velquist");
        if (c.kept) {
            EXPECT_EQ(records.size(), 1U);
            EXPECT_EQ(ReadFile(install + "/Velquist"), newBuild);
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(install + "/Velquist.started"); }, 5s));
        } else {
            ASSERT_EQ(records.size(), 2U);
            EXPECT_NE(records[1].text.find("The new version did not start, so the previous version was put back"),
                      std::string::npos);
            EXPECT_EQ(ReadFile(install + "/Velquist"), oldBuild);
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(install + "/Velquist.old-started"); }, 5s));
            ::kill(static_cast<pid_t>(std::stoi(ReadFile(install + "/Velquist.old-started"))), SIGKILL);
        }
        const std::string started = ReadFile(install + "/Velquist.pid");
        // The build that was rolled back wrote its pid too, but that process has ended and the
        // number may belong to another by now. So the kill is limited to the build that stayed.
        if (c.kept && !started.empty()) {
            ::kill(static_cast<pid_t>(std::stoi(started)), SIGKILL);
        }
        std::vector<std::string> staged;
        for (const auto& entry : std::filesystem::directory_iterator(install)) {
            // The leading dot sets staged copies and backups apart from Velquist itself and from
            // the files the scripts write, such as Velquist.pid.
            if (entry.path().filename().string().starts_with(".Velquist")) {
                staged.push_back(entry.path().filename());
            }
        }
        // The message, and with it front(), is evaluated only when the check fails, that is when
        // the list has an entry.
        EXPECT_TRUE(staged.empty()) << "no staged copy or backup is left: " << staged.front();
    }
}

} // namespace
} // namespace velquist
