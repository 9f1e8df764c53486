#pragma once

#include "ports/IFileSystem.h"

#include <string>

namespace velquist {

// The Windows answers; CWinFileSystem hands them to the core, the platform's own pieces call them directly.
bool FileExists(const std::string& path);
bool DeleteFileAt(const std::string& path);
// The user's own %TEMP% folder, ending in a backslash.
std::string PrivateTempFolder();
std::string ProgramPath();

class CWinFileSystem final : public IFileSystem {
public:
    bool FileExists(const std::string& path) override { return velquist::FileExists(path); }
    bool DeleteFileAt(const std::string& path) override { return velquist::DeleteFileAt(path); }
    std::string PrivateTempFolder() override { return velquist::PrivateTempFolder(); }
    std::string ProgramPath() override { return velquist::ProgramPath(); }
};

} // namespace velquist
