#pragma once

#include <string>

namespace velquist {

// True when the file can be opened for reading and no other process holds it open.
bool FileExists(const std::string& path);

// Removes a file; false when it could not be removed.
bool DeleteFileAt(const std::string& path);

// The private per-user temporary folder, ending in "/"; empty when none can be had.
std::string PrivateTempFolder();

// The full path of the running program.
std::string ProgramPath();

} // namespace velquist
