#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace velquist {

// The start-up log's files, as the platform opens them: regular files only, never through a link planted at
// the name; a folder, FIFO or device there is refused as well, without blocking.
class IStartupLog {
public:
    virtual ~IStartupLog() = default;

    // The whole content of the file at path; none when there is no such file or it cannot be read.
    virtual std::optional<std::string> ReadLogFile(const std::string& path) = 0;

    // The file at path, made new or emptied, for writing: every write goes straight to the file, and others
    // may read and write it meanwhile. A stream in a failed state when the file cannot be opened.
    virtual std::unique_ptr<std::ostream> CreateLogFile(const std::string& path) = 0;
};

} // namespace velquist
