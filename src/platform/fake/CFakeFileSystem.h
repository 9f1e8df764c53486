/*
 * Answers questions about files from sets and maps that a test fills in, without touching the
 * disk. Paths are compared as exact strings, so two spellings of one path are two files, and a
 * folder is not found as a file.
 */
#pragma once

#include "ports/IFileSystem.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velquist {

// Files that exist by name, some of them held open by another process; records deletions.
class CFakeFileSystem final : public IFileSystem {
public:
    // A held file counts as missing here, while FileSize still reports it and DeleteFileAt still
    // removes it.
    bool FileExists(const std::string& path) override { return m_files.count(path) != 0 && m_held.count(path) == 0; }
    bool DeleteFileAt(const std::string& path) override
    {
        // Recorded before the lookup, so attempts on files that do not exist are listed too.
        m_deleted.push_back(path);
        return m_files.erase(path) != 0;
    }
    bool IsFolder(const std::string& path) override { return m_folders.count(path) != 0; }
    std::optional<std::uintmax_t> FileSize(const std::string& path) override
    {
        // A file without an entry here has size 0; an entry without a file gives no size.
        const auto size = m_sizes.find(path);
        return m_files.count(path) == 0 ? std::nullopt
                                        : std::optional<std::uintmax_t>(size == m_sizes.end() ? 0 : size->second);
    }
    std::string CurrentFolder() override { return m_currentFolder; }
    std::string PrivateTempFolder() override { return m_tempFolder; }
    std::string ProgramPath() override { return m_programPath; }

    std::set<std::string> m_files;
    std::set<std::string> m_held;
    std::set<std::string> m_folders;
    std::map<std::string, std::uintmax_t> m_sizes;
    std::vector<std::string> m_deleted;
    std::string m_currentFolder = "/home/user";
    std::string m_tempFolder = "/run/user/1000/velquist/";
    std::string m_programPath = "/opt/velquist/Velquist";
};

} // namespace velquist
