#pragma once

#include "ports/IFileInstaller.h"

namespace velquist {

// The installer on Windows. The staged file is ".<name>.new-<random>" and the backup ".<name>.previous", both
// beside the target. The swap is ReplaceFileW, which keeps the old file as the backup, so that the target's
// name always holds a whole program; a first install, with no target yet, is one MoveFileExW. Every file is
// flushed to disk before it is relied on.
class CWinFileInstaller final : public IFileInstaller {
public:
    bool CanReplaceFilesIn(const std::string& folder) override;
    std::string StageCopy(const std::string& source, const std::string& target, std::string& error) override;
    bool SwapIn(const std::string& staged, const std::string& target, std::string& error) override;
    void Commit(const std::string& target) override;
    bool RollBack(const std::string& target) override;
    void Discard(const std::string& path) override;

    static std::string BackupPath(const std::string& target);
};

} // namespace velquist
