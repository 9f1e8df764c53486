#pragma once

#include "base/PathNames.h"
#include "ports/IFileSystem.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace velquist {

// Plain files and folders through the standard library, for tests that look at what was written on disk;
// the temporary folder and the program's path are the test's.
class CFakeDiskFileSystem final : public IFileSystem {
public:
    bool FileExists(const std::string& path) override
    {
        std::error_code error;
        return !path.empty() && std::filesystem::is_regular_file(FsPath(path), error);
    }
    bool DeleteFileAt(const std::string& path) override
    {
        std::error_code error;
        return !path.empty() && std::filesystem::remove(FsPath(path), error);
    }
    bool IsFolder(const std::string& path) override
    {
        std::error_code error;
        return !path.empty() && std::filesystem::is_directory(FsPath(path), error);
    }
    std::optional<std::uintmax_t> FileSize(const std::string& path) override
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(FsPath(path), error);
        return error ? std::nullopt : std::optional<std::uintmax_t>(size);
    }
    std::string CurrentFolder() override
    {
        std::error_code error;
        return Utf8Path(std::filesystem::current_path(error));
    }
    std::string PrivateTempFolder() override { return m_tempFolder; }
    std::string ProgramPath() override { return m_programPath; }

    std::string m_tempFolder;
    std::string m_programPath;
};

} // namespace velquist
