/*
 * Copies a file next to its target as ".staged", puts the old target aside as ".backup", renames
 * the staged file into place, and then either drops the backup or renames it back. The steps share
 * nothing but names derived from the target, so a caller passes the same target throughout and
 * gives SwapIn the path that StageCopy returned. The failure switches act before the disk is
 * touched.
 */
#pragma once

#include "ports/IFileInstaller.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace velquist {

// Plain file operations on real files, without the durability of the Linux one; each step can be made to fail.
class CFakeFileInstaller final : public IFileInstaller {
public:
    bool m_canReplace = true;
    bool m_failStage = false;
    bool m_failSwap = false;
    int m_commits = 0;
    int m_rollBacks = 0;

    bool CanReplaceFilesIn(const std::string&) override { return m_canReplace; }

    std::string StageCopy(const std::string& source, const std::string& target, std::string& error) override
    {
        const std::string staged = target + ".staged";
        std::error_code ec;
        if (m_failStage) {
            error = "No space left on device.";
            return {};
        }
        if (!std::filesystem::copy_file(source, staged, std::filesystem::copy_options::overwrite_existing, ec)) {
            error = ec.message() + ".";
            return {};
        }
        return staged;
    }
    bool SwapIn(const std::string& staged, const std::string& target, std::string& error) override
    {
        std::error_code ec;
        if (m_failSwap) {
            error = "Permission denied.";
            return false;
        }
        // A backup left by an earlier swap would make the copy below fail, since copy_file refuses
        // an existing destination by default.
        std::filesystem::remove(Backup(target), ec);
        // Without an old target no backup is made, and a later RollBack gives false and leaves the
        // new file in place.
        if (std::filesystem::exists(target)) {
            std::filesystem::copy_file(target, Backup(target), ec);
        }
        std::filesystem::rename(staged, target, ec);
        error = ec ? ec.message() : std::string();
        return !ec;
    }
    void Commit(const std::string& target) override
    {
        ++m_commits;
        Discard(Backup(target));
    }
    bool RollBack(const std::string& target) override
    {
        ++m_rollBacks;
        std::error_code ec;
        std::filesystem::rename(Backup(target), target, ec);
        return !ec;
    }
    void Discard(const std::string& path) override
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    static std::string Backup(const std::string& target) { return target + ".backup"; }
};

} // namespace velquist
