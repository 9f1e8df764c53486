/*
 * Turns the raw bytes of a version file into an int, and such an int into display text, without
 * shared state.
 */
#include "VersionFile.h"

#include "base/Atoi.h"
#include "settings/Registry.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace velquist {

int ReadVersionNumber(const char* buffer, std::size_t size)
{
    if (buffer == nullptr) {
        return 0;
    }
    const void* zero = std::memchr(buffer, '\0', size);
    // Without a zero byte all size bytes count, so the buffer needs no terminator.
    const std::size_t length
        = zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : size;
    return Atoi(std::string_view(buffer, length));
}

std::string FormatVersionText(int number)
{
    char text[32] = {};
    // The double division keeps the thousandths: 2050 gives "V2.050".
    std::snprintf(text, sizeof text, "V%.3f", static_cast<double>(number) / 1000.0);
    return text;
}

} // namespace velquist
