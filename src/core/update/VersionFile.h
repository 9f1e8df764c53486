#pragma once

#include <cstddef>
#include <string>

namespace velquist {

// Bytes of the version file that are fetched, in one buffer.
inline constexpr std::size_t kVersionBufferSize = 1024;

// The version number at the start of the version file: white space skipped, an optional sign, then the
// decimal digits up to the first other byte, as atoi reads them (saturating instead of overflowing).
// The text ends at the first zero byte or after size bytes; no digits give 0.
int ReadVersionNumber(const char* buffer, std::size_t size);

// The number as the user sees it: "V%.3f" of number / 1000, so 1007 gives "V1.007".
std::string FormatVersionText(int number);

} // namespace velquist
