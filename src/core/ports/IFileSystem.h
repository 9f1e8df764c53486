#pragma once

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

    // The private per-user temporary folder, ending in the path separator; empty when none can be had.
    virtual std::string PrivateTempFolder() = 0;

    // The full path of the running program.
    virtual std::string ProgramPath() = 0;
};

} // namespace velquist
