/*
 * Turns a reported platform and version into a small code, and reads the last used folder through
 * CSettings from the profile section that m_strRegistryName names.
 */
#include "CUtilityClass.h"

#include "CSettings.h"
#include "base/Texts.h"
#include "views/IMessageBox.h"

namespace velquist {

int ClassifyOsVersion(const std::optional<OsVersionInfo>& info)
{
    if (!info) {
        return -1;
    }
    if (info->platformId == OsVersionInfo::kWin32Windows) {
        return info->major == 4 && info->minor == 0 ? 0 : 1;
    }
    if (info->platformId != OsVersionInfo::kWin32Nt) {
        return 10;
    }
    switch (info->major) {
    case 4:
        return 2;
    case 5:
        // Minors 0 to 2 of major 5 get codes 3 to 5, so 5.1 gives 3 + 1 = 4; a higher minor gives
        // 6.
        return info->minor <= 2 ? 3 + info->minor : 6;
    case 6:
        return info->minor == 0 ? 7 : (info->minor == 1 ? 11 : 8);
    default:
        return 9;
    }
}

std::string CUtilityClass::GetLastDirectory(CSettings& settings, IMessageBox& boxes) const
{
    // Without a section name the key would end in a bare backslash, so nothing is read.
    if (m_strRegistryName.empty()) {
        boxes.AppMessage(std::string(Text(TextId::UpdateRegistryNameNull)));
        return {};
    }
    return settings.LastDirectory(m_profile, m_strRegistryName);
}

int CUtilityClass::GetOSVersionCode() const
{
    // Only Windows reports a platform of the table; everything else is "any other platform".
    return ClassifyOsVersion(OsVersionInfo {});
}

} // namespace velquist
