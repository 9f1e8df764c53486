#include "CWinFileInstaller.h"

#include "WinText.h"
#include "base/PathNames.h"

#include <windows.h>

#include <random>

namespace velquist {

namespace {

constexpr std::size_t kSuffixLength = 8;

std::string RandomSuffix()
{
    std::random_device random;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        suffix += kDigits[random() % 36];
    }
    return suffix;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FlushFile(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool flushed = ::FlushFileBuffers(file) != FALSE;
    ::CloseHandle(file);
    return flushed;
}

std::string Describe(DWORD error)
{
    return SystemErrorText(error);
}

// Removes the staged copies ("." name ".new-" and eight characters) that an updater ended half way left in
// folder: plain files only, never a folder or a link.
void RemoveStaleStaging(const std::string& folder, const std::string& name)
{
    const std::wstring prefix = Widen("." + name + ".new-");
    WIN32_FIND_DATAW found {};
    HANDLE search = ::FindFirstFileW((Widen(folder) + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring entry = found.cFileName;
        if (entry.size() == prefix.size() + kSuffixLength && entry.compare(0, prefix.size(), prefix) == 0
            && (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
            ::DeleteFileW((Widen(folder) + entry).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace

std::string CWinFileInstaller::BackupPath(const std::string& target)
{
    return FolderOf(target) + "." + FileNameOf(target) + ".previous";
}

bool CWinFileInstaller::CanReplaceFilesIn(const std::string& folder)
{
    const std::wstring probe = Widen(WithClosingSeparator(folder) + ".velquist-probe-" + RandomSuffix());
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

std::string CWinFileInstaller::StageCopy(const std::string& source, const std::string& target, std::string& error)
{
    RemoveStaleStaging(FolderOf(target), FileNameOf(target));
    const std::string staged = FolderOf(target) + "." + FileNameOf(target) + ".new-" + RandomSuffix();
    const std::wstring stagedWide = Widen(staged);
    if (!::CopyFileExW(Widen(source).c_str(), stagedWide.c_str(), nullptr, nullptr, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS)) {
        error = Describe(::GetLastError());
        ::DeleteFileW(stagedWide.c_str());
        return {};
    }
    if (!FlushFile(stagedWide)) {
        error = Describe(::GetLastError());
        ::DeleteFileW(stagedWide.c_str());
        return {};
    }
    return staged;
}

bool CWinFileInstaller::SwapIn(const std::string& staged, const std::string& target, std::string& error)
{
    const std::wstring stagedWide = Widen(staged);
    const std::wstring targetWide = Widen(target);
    const std::wstring backupWide = Widen(BackupPath(target));
    if (!Exists(targetWide)) {
        if (::MoveFileExW(stagedWide.c_str(), targetWide.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        error = Describe(::GetLastError());
        return false;
    }
    // A program in use (open without delete sharing, as a running image is) cannot be replaced: say so before
    // anything is changed.
    HANDLE probe = ::CreateFileW(targetWide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        error = Describe(::GetLastError());
        return false;
    }
    ::CloseHandle(probe);
    // A backup left by an earlier install that was never committed is of no use now.
    ::DeleteFileW(backupWide.c_str());
    // The old file keeps a second name as the backup, then the new one is renamed over the program's name in
    // one step: the name always holds one whole file, whenever the process is ended.
    if (::CreateHardLinkW(backupWide.c_str(), targetWide.c_str(), nullptr)) {
        if (::MoveFileExW(stagedWide.c_str(), targetWide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        error = Describe(::GetLastError());
        ::DeleteFileW(backupWide.c_str());
        return false;
    }
    // A volume without hard links: the system's replace, which renames the old file aside first.
    if (::ReplaceFileW(targetWide.c_str(), stagedWide.c_str(), backupWide.c_str(), REPLACEFILE_WRITE_THROUGH, nullptr,
                       nullptr)) {
        return true;
    }
    const DWORD failure = ::GetLastError();
    error = Describe(failure);
    if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || (!Exists(targetWide) && Exists(backupWide))) {
        // The old file went to the backup name but the new one did not follow: put the old one back.
        ::MoveFileExW(backupWide.c_str(), targetWide.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    return false;
}

void CWinFileInstaller::Commit(const std::string& target)
{
    ::DeleteFileW(Widen(BackupPath(target)).c_str());
}

bool CWinFileInstaller::RollBack(const std::string& target)
{
    const std::wstring backup = Widen(BackupPath(target));
    const std::wstring targetWide = Widen(target);
    if (!Exists(backup)) {
        return false;
    }
    // The backup is renamed over the new file in one step; the new one is dropped.
    return ::MoveFileExW(backup.c_str(), targetWide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != FALSE;
}

void CWinFileInstaller::Discard(const std::string& path)
{
    ::DeleteFileW(Widen(path).c_str());
}

} // namespace velquist
