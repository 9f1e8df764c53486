#pragma once

#include <string_view>

namespace velquist {

// The C library's atoi, without its undefined behaviour on overflow (the result saturates).
int Atoi(std::string_view text);

} // namespace velquist
