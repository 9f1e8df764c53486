#pragma once

#include <string>
#include <string_view>

namespace velquist {

// UTF-8 inside the program, UTF-16 at the Windows boundary: the one pair of conversions every W call uses.
// Ill-formed input is converted with U+FFFD in place of what cannot be read.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for an error code (GetLastError, a registry or WinINet result), in the user's language,
// without the closing line break; "Error <code>." when the system has none.
std::string SystemErrorText(unsigned long code);

} // namespace velquist
