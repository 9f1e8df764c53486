/*
 * Builds the store key of a profile section and derives an application name from a program path.
 */
#include "Profile.h"

namespace velquist {

std::string ProfileLocation::Subkey(std::string_view section) const
{
    std::string key = "Software\\";
    key += registryKeyName;
    key += '\\';
    key += applicationName;
    key += '\\';
    key += section;
    return key;
}

std::string ApplicationNameFromPath(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot counts as part of the name: ".tool" stays whole, while "/opt/a.b.exe" gives
    // "a.b".
    if (dot != std::string_view::npos && dot != 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

} // namespace velquist
