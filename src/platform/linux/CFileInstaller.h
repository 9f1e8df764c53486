#pragma once

#include "ports/IFileInstaller.h"

namespace velquist {

// The installer on a POSIX filesystem. The staged file is ".<name>.new-XXXXXX" and the backup ".<name>.previous",
// both beside the target; the backup is a hard link where the filesystem allows one, else a copy. Every
// change is flushed to disk, the folder included, before it is relied on.
class CFileInstaller final : public IFileInstaller {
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
