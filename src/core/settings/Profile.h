#pragma once

#include <string>
#include <string_view>

namespace velquist {

// The application profile: Software\<registry key name>\<application name>\<section>, in the per-user store.
void SetProfileLocation(std::string registryKeyName, std::string applicationName);
std::string ProfileSubkey(std::string_view section);
std::string GetProfileText(std::string_view section, std::string_view entry);
void WriteProfileText(std::string_view section, std::string_view entry, std::string_view text);

// The application name: the program's file name without folder and extension.
std::string ApplicationNameFromPath(std::string_view path);
const std::string& ApplicationName();
void SetApplicationName(std::string name);

} // namespace velquist
