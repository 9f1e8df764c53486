/*
 * Looks a value name up in the settings table; an unlisted name counts as text.
 */
#include "Registry.h"

#include "CSettings.h"

namespace velquist {

bool IsDwordValue(std::string_view name)
{
    for (const SettingInfo& info : SettingsTable()) {
        if (info.name == name) {
            return info.type == SettingType::Dword;
        }
    }
    return false;
}

} // namespace velquist
