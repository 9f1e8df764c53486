#pragma once

#include <string>
#include <string_view>

namespace velquist {

// The application profile: Software\<registry key name>\<application name>\<section>, in the per-user store.
// Its values are read and written through CSettings.
void SetProfileLocation(std::string registryKeyName, std::string applicationName);
std::string ProfileSubkey(std::string_view section);

// The application name: the program's file name without folder and extension.
std::string ApplicationNameFromPath(std::string_view path);
const std::string& ApplicationName();
void SetApplicationName(std::string name);

} // namespace velquist
