#include "Profile.h"

#include <mutex>

namespace velquist {

namespace {

struct ProfileLocation {
    std::mutex mutex;
    std::string registryKeyName;
    std::string applicationName = "Velquist";
};

ProfileLocation& Location()
{
    static ProfileLocation location;
    return location;
}

} // namespace

void SetProfileLocation(std::string registryKeyName, std::string applicationName)
{
    std::lock_guard lock(Location().mutex);
    Location().registryKeyName = std::move(registryKeyName);
    Location().applicationName = std::move(applicationName);
}

std::string ProfileSubkey(std::string_view section)
{
    std::lock_guard lock(Location().mutex);
    std::string key = "Software\\";
    key += Location().registryKeyName;
    key += '\\';
    key += Location().applicationName;
    key += '\\';
    key += section;
    return key;
}

std::string ApplicationNameFromPath(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot != 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

const std::string& ApplicationName()
{
    return Location().applicationName; // set once at start-up, before any other thread exists
}

void SetApplicationName(std::string name)
{
    std::lock_guard lock(Location().mutex);
    Location().applicationName = std::move(name);
}

} // namespace velquist
