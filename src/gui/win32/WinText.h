#pragma once

#include <string>
#include <string_view>

namespace velquist {

// Texts are UTF-8 inside the program and UTF-16 at the Windows boundary (the W functions).
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace velquist
