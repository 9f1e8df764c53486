#pragma once

#include <string>
#include <string_view>

namespace velquist {

// Where the application profile lives in the per-user store: Software\<registry key name>\<application
// name>\<section>. Its values are read and written through CSettings.
struct ProfileLocation {
    std::string registryKeyName;
    std::string applicationName;

    // The store's key of section.
    std::string Subkey(std::string_view section) const;
};

// The application name: the program's file name without folder and extension.
std::string ApplicationNameFromPath(std::string_view path);

} // namespace velquist
