#pragma once

#include <string>

namespace velquist {

// Replaces an installed program so that its path names a complete program at every moment: the new file is
// staged beside the target, then swapped in with one rename; the old file is kept as a backup until the
// swap is committed or rolled back. Errors come back as text for the user.
class IFileInstaller {
public:
    virtual ~IFileInstaller() = default;

    // True when this user can create and replace files in folder.
    virtual bool CanReplaceFilesIn(const std::string& folder) = 0;

    // Copies source into a new file in target's folder, flushed to disk, executable like target (or like a
    // program, when there is no target yet). Its path, or empty with error set and nothing left behind.
    // Staged copies that an earlier, interrupted install left there are removed first.
    virtual std::string StageCopy(const std::string& source, const std::string& target, std::string& error) = 0;

    // Renames staged over target, keeping the old target as a backup. On failure nothing has changed
    // (staged is still there for the caller to discard) and error says why.
    virtual bool SwapIn(const std::string& staged, const std::string& target, std::string& error) = 0;

    // Drops the backup that SwapIn kept of target.
    virtual void Commit(const std::string& target) = 0;

    // Puts the backup that SwapIn kept of target back in its place; false when it could not.
    virtual bool RollBack(const std::string& target) = 0;

    // Removes a file; a missing one is no error.
    virtual void Discard(const std::string& path) = 0;
};

} // namespace velquist
