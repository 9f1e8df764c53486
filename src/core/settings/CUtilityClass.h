#pragma once

#include "Profile.h"

#include <optional>
#include <string>

namespace velquist {

class CSettings;
class IMessageBox;

// What the operating system reports of its version; empty when it could not be asked.
struct OsVersionInfo {
    enum Platform { kWin32Windows = 1, kWin32Nt = 2, kOther = 99 };
    int platformId = kOther;
    int major = 0;
    int minor = 0;
};

// The operating-system version code of the classification table (-1 when the query failed).
int ClassifyOsVersion(const std::optional<OsVersionInfo>& info);

// The utility object: one per process, made by the application object and handed by reference to whoever
// reads or writes it. m_strRegistryName is written on the GUI thread and read by the retrieval worker's
// save-path chooser; the writes come before that worker starts.
class CUtilityClass {
public:
    CUtilityClass() = default;
    CUtilityClass(const CUtilityClass&) = delete;
    CUtilityClass& operator=(const CUtilityClass&) = delete;
    virtual ~CUtilityClass() = default;

    // The folder last used by the save-path chooser, read from settings in the application profile; empty
    // when none, or when no section name is set (then the user is told so through boxes).
    std::string GetLastDirectory(CSettings& settings, IMessageBox& boxes) const;

    // The code of the running operating system; 10 on every platform that is not Windows.
    int GetOSVersionCode() const;

    // Where the application profile lives; set by start-up.
    ProfileLocation m_profile;
    // Name of the profile section that holds "Last Directory". Written only on the GUI thread.
    std::string m_strRegistryName;
};

} // namespace velquist
