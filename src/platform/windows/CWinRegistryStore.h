#pragma once

#include "ports/IRegistryStore.h"

namespace velquist {

// The store in the registry under HKEY_CURRENT_USER. Texts are REG_SZ (UTF-16 in the registry, UTF-8 here),
// numbers REG_DWORD. Each call opens its key, reads or writes one value and closes the key again.
class CWinRegistryStore final : public IRegistryStore {
public:
    long QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size) override;
    long SetString(std::string_view subkey, std::string_view name, std::string_view text) override;
    long SetDword(std::string_view subkey, std::string_view name, std::uint32_t value) override;
};

} // namespace velquist
