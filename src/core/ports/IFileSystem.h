#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velquist {

// The files and folders the core asks about.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // True when the file can be opened for reading and no other process holds it open.
    virtual bool FileExists(const std::string& path) = 0;

    // Removes a file; false when it could not be removed.
    virtual bool DeleteFileAt(const std::string& path) = 0;

    // True when path names a folder (or a link to one).
    virtual bool IsFolder(const std::string& path) = 0;

    // The size in bytes of the file at path; none when it cannot be had.
    virtual std::optional<std::uintmax_t> FileSize(const std::string& path) = 0;

    // The process's current folder; empty when it cannot be read.
    virtual std::string CurrentFolder() = 0;

    // The private per-user temporary folder, ending in the path separator; empty when none can be had.
    virtual std::string PrivateTempFolder() = 0;

    // The full path of the running program.
    virtual std::string ProgramPath() = 0;
};

} // namespace velquist
