#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace velquist {

// A file open for writing.
class IOutputFile {
public:
    virtual ~IOutputFile() = default;
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Closes the file; false when the last writes failed.
    virtual bool Close() = 0;
};

// Creates files for the update's downloads.
class IFileOutput {
public:
    virtual ~IFileOutput() = default;
    // Creates the file, or empties an existing one, for writing. The Linux implementation never follows a
    // symbolic link there and makes the file executable by its owner only. Null on failure.
    virtual std::unique_ptr<IOutputFile> Create(const std::string& path) = 0;
};

} // namespace velquist
