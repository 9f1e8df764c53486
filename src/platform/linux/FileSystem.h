#pragma once

#include "ports/IFileSystem.h"

#include <string>

namespace velquist {

// The Linux answers; CLinuxFileSystem hands them to the core, the Qt windows call them directly.
bool FileExists(const std::string& path);
bool DeleteFileAt(const std::string& path);
bool IsFolder(const std::string& path);
std::optional<std::uintmax_t> FileSize(const std::string& path);
std::string CurrentFolder();
// $XDG_RUNTIME_DIR/velquist/ when usable, else ${TMPDIR:-/tmp}/velquist-<uid>/: created 0700, refused when
// another user owns it.
std::string PrivateTempFolder();
std::string ProgramPath();

class CLinuxFileSystem final : public IFileSystem {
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
