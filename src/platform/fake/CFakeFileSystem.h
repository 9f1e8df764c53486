#pragma once

#include "ports/IFileSystem.h"

#include <set>
#include <string>
#include <vector>

namespace velquist {

// Files that exist by name, some of them held open by another process; records deletions.
class CFakeFileSystem final : public IFileSystem {
public:
    bool FileExists(const std::string& path) override { return m_files.count(path) != 0 && m_held.count(path) == 0; }
    bool DeleteFileAt(const std::string& path) override
    {
        m_deleted.push_back(path);
        return m_files.erase(path) != 0;
    }
    std::string PrivateTempFolder() override { return m_tempFolder; }
    std::string ProgramPath() override { return m_programPath; }

    std::set<std::string> m_files;
    std::set<std::string> m_held;
    std::vector<std::string> m_deleted;
    std::string m_tempFolder = "/run/user/1000/velquist/";
    std::string m_programPath = "/opt/velquist/Velquist";
};

} // namespace velquist
