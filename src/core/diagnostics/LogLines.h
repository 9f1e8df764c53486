#pragma once

#include "ports/ISystemFacts.h"

#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velquist {

// The start time as the "C" locale's long date-and-time form: "Monday, June 14, 2010 13:45:00".
std::string FormatLogTime(const std::tm& local);

// Lines 6 to 13 of the header: "Memory statistics", the load and the six figures in KB (width 7).
std::vector<std::string> MemoryLines(const MemoryStatus& memory);

// Writes text, a CR LF line end, and flushes.
void WriteLogLine(std::ostream& log, std::string_view text);

// The operating system's product name for the log; empty when it can't be read.
std::string GetWindowsProductName(const ISystemFacts& facts);

// Writes "Operating System" and the product name with its version. When the version query fails the
// product name gets no line end. Does nothing without a stream.
void LogOperatingSystem(std::ostream* log, const ISystemFacts& facts);

// Writes the whole 13-line header.
void WriteLogHeader(std::ostream& log, const std::tm& start, std::string_view programPath, std::string_view versionText,
                    const ISystemFacts& facts);

struct DiagnosticLogPaths {
    std::string current; // <folder>Velquist.log
    std::string old; // <folder>Velquistold.log
};

// The two log paths in the folder part of tempFolder (up to its last "/"); none when it has no folder part.
std::optional<DiagnosticLogPaths> LogPathsIn(std::string_view tempFolder);

} // namespace velquist
