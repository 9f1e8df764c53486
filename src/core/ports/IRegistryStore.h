#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velquist {

// Result codes of the store, with the values the Windows registry gives them.
inline constexpr long kStoreOk = 0;
inline constexpr long kStoreNotFound = 2;
inline constexpr long kStoreAccessDenied = 5;
inline constexpr long kStoreMoreData = 234;

// The per-user store of keys holding named values, each a 32-bit number or a text.
// A subkey is a backslash-separated path such as "Software\Brellik\Velquist\".
class IRegistryStore {
public:
    virtual ~IRegistryStore() = default;

    // Copies the value into buffer: a text with its terminating zero, a number as four little-endian bytes.
    // A value that does not fit in size bytes is not copied and gives kStoreMoreData.
    // Anything but kStoreOk leaves the buffer as it was.
    virtual long QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size) = 0;
    virtual long SetString(std::string_view subkey, std::string_view name, std::string_view text) = 0;
    virtual long SetDword(std::string_view subkey, std::string_view name, std::uint32_t value) = 0;
};

} // namespace velquist
