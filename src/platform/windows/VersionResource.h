#pragma once

#include "settings/Version.h"

#include <optional>
#include <string>

namespace velquist {

// The file version in the version resource of a program file; none when it has no version resource.
std::optional<FileVersion> ReadFileVersion(const std::string& path);

// The running program's version text from its own version resource; the build's compiled-in fields when
// the file carries none.
std::string ProgramVersionText();

} // namespace velquist
