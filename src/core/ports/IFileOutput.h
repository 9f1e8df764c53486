#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velquist {

// A file made new for the update and kept open: what is checked, saved and started is read from this very
// file, whatever happens to its name meanwhile.
class IOutputFile {
public:
    virtual ~IOutputFile() = default;
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Writes out what is gathered; false when a write failed. The file stays open.
    virtual bool Flush() = 0;
    // Closes the file; false when the last writes failed.
    virtual bool Close() = 0;
    // Ends the writing: the file stays open for reading only, so that it can be started, and until Close no
    // one can change, rename or remove it where the system allows such a hold (Windows); elsewhere it lies in
    // a folder that only this user can change. False, with the file closed, when what is open is no longer
    // the file that was written.
    virtual bool Seal() = 0;

    // Hands the file's bytes, from the first, to sink; false when they could not all be read.
    virtual bool ReadAll(const std::function<void(const char*, std::size_t)>& sink) = 0;
    // Copies the file's bytes to path, replacing a file there. Empty, or the error in words.
    virtual std::string CopyTo(const std::string& path) = 0;
    // True when path names this very file still, in a folder that only this user can change.
    virtual bool StillAt(const std::string& path) = 0;
};

// Creates files for the update's downloads.
class IFileOutput {
public:
    virtual ~IFileOutput() = default;
    // Creates a new file for writing and reading back; fails when anything is at path already. The Linux
    // implementation never follows a symbolic link there and makes the file executable by its owner only.
    // Null on failure.
    virtual std::unique_ptr<IOutputFile> Create(const std::string& path) = 0;
};

} // namespace velquist
