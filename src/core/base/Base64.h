#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// Base64 with the standard alphabet and padding.
std::string EncodeBase64(std::string_view bytes);
// Nullopt for anything that is not canonical Base64 (wrong length, foreign characters, misplaced padding,
// stray bits in the last group).
std::optional<std::string> DecodeBase64(std::string_view text);

} // namespace velquist
