/*
 * Checks against the real system how files are kept private, held and started as programs on
 * Windows. The held file ties the parts together: it is created new, written, sealed so that
 * others may read but not change it, and handed to the launcher, which starts a path only if it
 * leads to that very file. Refusals are provoked with direct system calls, and a started program
 * proves itself by a mark file in its working folder. TMP and the helper's exit variable belong to
 * the whole process, so tests that set them restore or clear them for those that follow.
 */
#include "platform/windows/FileSystem.h"

#include "platform/windows/CWinFileOutput.h"
#include "platform/windows/CWinProcessFinder.h"
#include "platform/windows/CWinProgramLauncher.h"
#include "platform/windows/WinText.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <sddl.h>
#include <thread>
#include <tlhelp32.h>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// Written as escaped UTF-8 bytes, so the name does not depend on the source file's encoding. It
// mixes two-byte and three-byte characters with a space, which exercises both the conversion to
// wide paths and the handling of a space in a program's path.
const std::string kFolderName = "Benutzer \xC3\xBC\xC3\x9F \xE4\xBD\xA0\xE5\xA5\xBD";

TEST(WinFileSystemTest, PrivateTempFolderIsTheUsersTempFolder)
{
    const std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    // The closing backslash is part of the result, so a file name can be appended directly; code
    // that needs the bare folder name has to cut one character off.
    EXPECT_EQ(folder.back(), '\\');
    const DWORD attributes = ::GetFileAttributesW(Widen(folder).c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit included, so the next check
    // would pass for a missing folder if this one did not stop the test first.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
}

TEST(WinFileSystemTest, PrivateTempFolderFollowsANonAsciiTemp)
{
    test::CTempDir dir;
    const std::string temp = dir / kFolderName;
    // Zeroed so that an unset TMP leaves an empty string here. The restoring call then passes a
    // null pointer, which removes the variable instead of leaving it defined but empty.
    wchar_t old[MAX_PATH + 1] = {};
    ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", Widen(temp).c_str());
    // Has to run while TMP points into the test folder. The folder named there has not been
    // created, so the call must make the missing parent as well.
    const std::string folder = PrivateTempFolder();
    ::SetEnvironmentVariableW(L"TMP", old[0] != L'\0' ? old : nullptr);
    // Created when missing, named in UTF-8.
    EXPECT_NE(folder.find(kFolderName), std::string::npos) << folder;
    EXPECT_NE(::GetFileAttributesW(Widen(folder).c_str()), INVALID_FILE_ATTRIBUTES);
}

// %TEMP% may be shared (a machine-wide TMP): downloads and logs go to a folder of this user's alone, created with
// an access list for the user only, and a folder planted there with wider rights is refused.
TEST(WinFileSystemTest, PrivateTempFolderIsTheUsersOwnAndCheckedBeforeUse)
{
    test::CTempDir shared;
    wchar_t old[MAX_PATH + 1] = {};
    ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", Widen(shared.Path()).c_str());
    const std::string folder = PrivateTempFolder();
    ASSERT_NE(folder.find("\\velquist-S-1-"), std::string::npos) << folder;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the folder's path begins with the shared one.
    EXPECT_EQ(folder.rfind(shared.Path(), 0), 0U) << folder;
    EXPECT_TRUE(IsPrivateFolder(folder));
    EXPECT_EQ(PrivateTempFolder(), folder); // found again as it was made

    // The same name with an entry for everyone, as another user could have planted it.
    const std::string planted = folder.substr(0, folder.size() - 1);
    ::RemoveDirectoryW(Widen(planted).c_str());
    // The text describes a protected list, which takes no entries from the parent folder, with one
    // entry that allows everyone full access and is inherited by files and subfolders. The
    // conversion allocates the descriptor, which is why it is released with LocalFree once the
    // folder exists.
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open,
                                                                       nullptr));
    SECURITY_ATTRIBUTES attributes {sizeof attributes, open, FALSE};
    // Creating fails if the name is still taken, so success also shows that the earlier private
    // folder was removed and that this one carries the new access list.
    ASSERT_TRUE(::CreateDirectoryW(Widen(planted).c_str(), &attributes));
    ::LocalFree(open);
    // Taken from the planted folder itself: if it still looks private, the file system dropped the
    // list, and a refusal cannot be expected from the call below.
    const bool keptTheAccessList = !IsPrivateFolder(planted);
    // Asked before TMP is restored, since the answer depends on it; the result is judged only
    // after the skip has been decided.
    const std::string found = PrivateTempFolder();
    ::SetEnvironmentVariableW(L"TMP", old[0] != L'\0' ? old : nullptr);
    EXPECT_FALSE(IsPrivateFolder(shared / "missing"));
    if (!keptTheAccessList) {
        // Wine keeps no access list where the file system has no extended attributes: it shows the owner and
        // SYSTEM whatever was set, so only Windows can show the refusal.
        GTEST_SKIP() << "the file system did not keep the planted folder's access list";
    }
    // A refusal gives an empty path, not some other folder, so a caller has to test for empty
    // before appending a name.
    EXPECT_EQ(found, "");
}

TEST(WinFileSystemTest, AFileHeldByAnotherIsNotThereToUse)
{
    test::CTempDir dir;
    const std::string path = dir / (kFolderName + ".exe");
    EXPECT_FALSE(FileExists(path));
    test::WriteFile(path, "program");
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(dir.Path()));

    // Shares reading only. Removal needs delete access, which this handle does not share, and the
    // existence check also answers false although the file is there: it tells whether the file can
    // be used, not merely whether the name is taken.
    HANDLE held = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(DeleteFileAt(path));
    ::CloseHandle(held);
    EXPECT_TRUE(DeleteFileAt(path));
    // True means that this call removed a file, so a second call on the same path reports false.
    EXPECT_FALSE(DeleteFileAt(path));
}

TEST(WinFileOutputTest, CreatesExclusivelyAndReadsBackTheVeryFile)
{
    test::CTempDir dir;
    const std::string earlier = dir / "earlier.exe";
    test::WriteFile(earlier, "an earlier download");
    CWinFileOutput output;
    EXPECT_EQ(output.Create(earlier), nullptr) << "a file already there is never taken for ours";
    EXPECT_EQ(test::ReadFile(earlier), "an earlier download");

    const std::string path = dir / (kFolderName + ".exe");
    auto file = output.Create(path);
    ASSERT_NE(file, nullptr);
    // While it is held nothing else can open it, not even for reading.
    EXPECT_EQ(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // With the small writes on either side the file holds 4 + 102400 + 1 = 102405 bytes, so a
    // lost, repeated or reordered piece shows in the comparison.
    const std::string big(100 * 1024, 'b');
    EXPECT_TRUE(file->Write("new ", 4));
    EXPECT_TRUE(file->Write(big.data(), big.size()));
    EXPECT_TRUE(file->Write("!", 1));

    std::string readBack;
    // Reads through the held file, as no second handle can be opened at this point. The callback
    // appends, so the result is right however many pieces the data comes in.
    EXPECT_TRUE(file->ReadAll([&](const char* data, std::size_t size) { readBack.append(data, size); }));
    EXPECT_EQ(readBack, "new " + big + "!");
    EXPECT_TRUE(file->StillAt(path));
    EXPECT_FALSE(file->StillAt(earlier));

    // A copy replaces what was there; a copy onto itself is refused and loses nothing.
    EXPECT_EQ(file->CopyTo(earlier), "");
    // CopyTo answers with an error text, where empty means success. The copy can be read by name
    // at once, while the source stays held.
    EXPECT_EQ(test::ReadFile(earlier), "new " + big + "!");
    EXPECT_NE(file->CopyTo(path), "");
    EXPECT_NE(file->CopyTo(dir / "no such folder\\copy.exe"), "");

    EXPECT_TRUE(file->Close());
    EXPECT_EQ(test::ReadFile(path), "new " + big + "!");
    // Create does not make missing folders; it reports them with null, just as it does a name
    // already taken.
    EXPECT_EQ(output.Create(dir / "no such folder\\file.exe"), nullptr);
}

TEST(WinFileOutputTest, ASealedFileCannotBeChangedRenamedOrRemovedUntilClosed)
{
    test::CTempDir dir;
    const std::string path = dir / (kFolderName + ".exe");
    const std::string other = dir / "other.exe";
    // Gives the move and the copy below a real source, so that they cannot fail merely because
    // there is nothing to put in place.
    test::WriteFile(other, "planted");
    CWinFileOutput output;
    auto file = output.Create(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("checked", 7));
    ASSERT_TRUE(file->Seal());
    EXPECT_FALSE(file->Write("more", 4)) << "read only once sealed";

    const std::wstring wide = Widen(path);
    const std::wstring otherWide = Widen(other);
    // Offers every kind of sharing itself, so a refusal comes from what the holder shares and not
    // from this request. A handle that does open is closed at once and cannot disturb the next
    // attempt.
    const auto opens = [&wide](DWORD access) {
        HANDLE handle = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::CloseHandle(handle);
        return true;
    };
    struct Attempt {
        const char* what;
        std::function<bool()> succeeds;
    };
    // The attempts run in this order on the same file, so one that succeeds changes what the later
    // ones meet: once removed, for instance, the name is free for a move. The first failure
    // reported is the one to trust.
    const Attempt attempts[] = {
        {"open for writing", [&] { return opens(GENERIC_WRITE); }},
        {"open for removal", [&] { return opens(DELETE); }},
        {"remove", [&] { return ::DeleteFileW(wide.c_str()) != FALSE; }},
        {"rename away", [&] { return ::MoveFileExW(wide.c_str(), (wide + L".old").c_str(), 0) != FALSE; }},
        {"replace by a move",
         [&] { return ::MoveFileExW(otherWide.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; }},
        {"replace by a copy", [&] { return ::CopyFileW(otherWide.c_str(), wide.c_str(), FALSE) != FALSE; }},
    };
    for (const Attempt& attempt : attempts) {
        EXPECT_FALSE(attempt.succeeds()) << attempt.what << " while the file is held";
    }
    // Reading, which starting a program needs, is shared.
    EXPECT_TRUE(opens(GENERIC_READ));
    std::string readBack;
    EXPECT_TRUE(file->ReadAll([&](const char* data, std::size_t size) { readBack.append(data, size); }));
    EXPECT_EQ(readBack, "checked");
    // After all the attempts the path must still lead to the held file, which the content read
    // through the handle could not show by itself.
    EXPECT_TRUE(file->StillAt(path));

    EXPECT_TRUE(file->Close());
    EXPECT_TRUE(::DeleteFileW(wide.c_str())) << "a closed file is let go";
}

namespace {

// The launcher's test program, copied to path.
void CopySleeperTo(const std::string& path)
{
    const std::string self = ProgramPath();
    // The helper lies beside the test program. Adding 1 keeps the backslash: in C:\t\a.exe the
    // last one is at 4, so the first 5 characters, C:\t\, are kept.
    const std::string helper = self.substr(0, self.find_last_of('\\') + 1) + VELQUIST_TEST_SLEEPER;
    // A fatal assertion needs a function returning void and leaves only this function; the calling
    // test carries on.
    ASSERT_TRUE(::CopyFileW(Widen(helper).c_str(), Widen(path).c_str(), FALSE));
}

} // namespace

TEST(WinProgramLauncherTest, AHeldProgramStartsOnlyFromTheVeryFileHeld)
{
    test::CTempDir dir;
    const std::string source = dir / "source.exe";
    CopySleeperTo(source);
    const std::string folder = dir / kFolderName;
    const std::string elsewhere = dir / "elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(Widen(folder).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(Widen(elsewhere).c_str(), nullptr));
    const std::string download = folder + "\\VelquistDownload.exe";
    CWinFileOutput output;
    auto held = output.Create(download);
    ASSERT_NE(held, nullptr);
    const std::string bytes = test::ReadFile(source);
    ASSERT_TRUE(held->Write(bytes.data(), bytes.size()));
    // Sealing must come before the start, because an unsealed file cannot be opened by anyone
    // else, not even for the reading that a start needs.
    ASSERT_TRUE(held->Seal());

    CWinProgramLauncher launcher;
    // The same bytes in another file: its identity differs, so the process made from it never runs.
    const std::string copy = elsewhere + "\\VelquistDownload.exe";
    // Kept in a folder of its own, so that a mark left by this copy could not be confused with the
    // mark of the program started later.
    CopySleeperTo(copy);
    EXPECT_FALSE(launcher.StartHeld(copy, elsewhere, *held));
    EXPECT_EQ(test::ReadFile(elsewhere + "\\started.txt"), "") << "a refused program ran";
    EXPECT_FALSE(launcher.StartHeld(dir / "missing.exe", elsewhere, *held));

    // Started from the held file, it runs; the file is held until this process lets it go.
    ASSERT_TRUE(launcher.StartHeld(download, folder, *held));
    const std::string mark = folder + "\\started.txt";
    // The start does not wait for the program's work, so the mark is polled: at most 250 waits of
    // 20 ms, about 5 seconds, ending as soon as it has content.
    for (int i = 0; i < 250 && test::ReadFile(mark).empty(); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(test::ReadFile(mark), "started");
    EXPECT_FALSE(::DeleteFileW(Widen(download).c_str()));
    EXPECT_TRUE(held->Close());
}

TEST(WinProgramLauncherTest, StartsProgramsByFullPathOnlyInTheirFolder)
{
    test::CTempDir dir;
    const std::string folder = dir / kFolderName;
    ASSERT_TRUE(::CreateDirectoryW(Widen(folder).c_str(), nullptr));
    const std::string self = ProgramPath();
    const std::string helper = self.substr(0, self.find_last_of('\\') + 1) + VELQUIST_TEST_SLEEPER;
    const std::string program = folder + "\\Velquist.exe";
    ASSERT_TRUE(::CopyFileW(Widen(helper).c_str(), Widen(program).c_str(), FALSE));

    CWinProgramLauncher launcher;
    // The file does exist in the given folder; it is refused because a bare name is not a full
    // path.
    EXPECT_FALSE(launcher.Start("Velquist.exe", folder));
    EXPECT_FALSE(launcher.Start(folder + "\\missing.exe", folder));
    ASSERT_TRUE(launcher.Start(program, folder));
    // Started without arguments, the helper leaves a mark in its working folder and ends.
    const std::string mark = folder + "\\started.txt";
    for (int i = 0; i < 250 && test::ReadFile(mark).empty(); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(test::ReadFile(mark), "started");
}

TEST(WinProgramLauncherTest, WatchTellsARunningProgramFromOneThatEnded)
{
    using Outcome = IProgramLauncher::WatchOutcome;
    test::CTempDir dir;
    const std::string self = ProgramPath();
    const std::string program = dir / "WatchedProgram.exe";
    ASSERT_TRUE(::CopyFileW(Widen(self.substr(0, self.find_last_of('\\') + 1) + VELQUIST_TEST_SLEEPER).c_str(),
                            Widen(program).c_str(), FALSE));
    struct Case {
        const wchar_t* exit;
        Outcome outcome;
    };
    // Each text reaches the helper through the environment variable set below: exit code 0 counts
    // as a good end, 3 as a failure, and "stay" keeps it running past the watch.
    const Case cases[] = {{L"0", Outcome::ExitedOk}, {L"3", Outcome::Failed}, {L"stay", Outcome::Running}};
    CWinProgramLauncher launcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.exit));
        ::SetEnvironmentVariableW(L"VELQUIST_TEST_SLEEPER_EXIT", c.exit);
        const auto started = std::chrono::steady_clock::now();
        // Running can be told only once the 3 seconds are over, whereas an ended program must be
        // reported within 2.5, which shows that the watch does not sit out its full time.
        EXPECT_EQ(launcher.StartAndWatch(program, dir.Path(), 3s), c.outcome);
        if (c.outcome != Outcome::Running) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << "an ended program ends the watch";
        }
    }
    ::SetEnvironmentVariableW(L"VELQUIST_TEST_SLEEPER_EXIT", nullptr);
    // Failed also covers a program that never started, whether the file is missing or, as in the
    // next check, the path is not a full one.
    EXPECT_EQ(launcher.StartAndWatch(dir / "missing.exe", dir.Path(), 1s), Outcome::Failed);
    EXPECT_EQ(launcher.StartAndWatch("WatchedProgram.exe", dir.Path(), 1s), Outcome::Failed);
    // The copy that stays is ended here, so that the folder can go.
    CWinProcessFinder copies([&program] { return program; }, 0ms);
    EXPECT_TRUE(copies.CloseRunningCopy());
}

} // namespace
} // namespace velquist
