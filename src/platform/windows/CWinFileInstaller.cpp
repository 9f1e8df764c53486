#include "CWinFileInstaller.h"

#include "WinText.h"
#include "app/PathNames.h"

#include <windows.h>

#include <random>

namespace velquist {

namespace {

std::string RandomSuffix()
{
    std::random_device random;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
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
    // A backup left by an earlier install that was never committed is of no use now.
    ::DeleteFileW(backupWide.c_str());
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
    // The backup replaces the new file in one step; the new one is dropped.
    if (::ReplaceFileW(targetWide.c_str(), backup.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
        return true;
    }
    return ::MoveFileExW(backup.c_str(), targetWide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != FALSE;
}

void CWinFileInstaller::Discard(const std::string& path)
{
    ::DeleteFileW(Widen(path).c_str());
}

} // namespace velquist
