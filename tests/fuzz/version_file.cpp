// The version file's reader against the C library's own number parsing.
#include "update/VersionFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const int number = velquist::ReadVersionNumber(text, size);

    // The fuzzer's bytes have no terminator, so the copy adds the one strtol needs. It ends at the
    // first zero byte, where strtol would stop too.
    const std::string terminated(text, strnlen(text, size));
    const long reference = std::strtol(terminated.c_str(), nullptr, 10);
    // Where long is wider than int, 3000000000 has to read as 2147483647, not wrapped.
    const long clamped = reference > INT_MAX ? INT_MAX : (reference < INT_MIN ? INT_MIN : reference);
    if (number != clamped) {
        std::abort();
    }
    const std::string shown = velquist::FormatVersionText(number);
    if (shown.empty() || shown[0] != 'V') {
        std::abort();
    }
    return 0;
}
