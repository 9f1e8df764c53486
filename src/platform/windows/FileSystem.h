#pragma once

#include "ports/IFileSystem.h"

#include <string>

namespace velquist {

// The Windows answers; CWinFileSystem hands them to the core, the platform's own pieces call them directly.
bool FileExists(const std::string& path);
bool DeleteFileAt(const std::string& path);
bool IsFolder(const std::string& path);
std::optional<std::uintmax_t> FileSize(const std::string& path);
std::string CurrentFolder();
// The private folder "velquist-<user SID>" in the user's %TEMP%, ending in a backslash; created with an access
// list for this user alone. Empty when it cannot be made or fails IsPrivateFolder.
std::string PrivateTempFolder();
// True for a folder (not a junction or link) owned by this user whose access list lets nobody else in.
bool IsPrivateFolder(const std::string& path);
std::string ProgramPath();

class CWinFileSystem final : public IFileSystem {
public:
    bool FileExists(const std::string& path) override { return velquist::FileExists(path); }
    bool DeleteFileAt(const std::string& path) override { return velquist::DeleteFileAt(path); }
    bool IsFolder(const std::string& path) override { return velquist::IsFolder(path); }
    std::optional<std::uintmax_t> FileSize(const std::string& path) override { return velquist::FileSize(path); }
    std::string CurrentFolder() override { return velquist::CurrentFolder(); }
    std::string PrivateTempFolder() override { return velquist::PrivateTempFolder(); }
    std::string ProgramPath() override { return velquist::ProgramPath(); }
};

} // namespace velquist
