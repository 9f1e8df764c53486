#pragma once

#include "ports/ISystemFacts.h"

namespace velquist {

// The facts of a Windows system: the product name from HKEY_LOCAL_MACHINE, the version GetVersionExW reports
// (the program's manifest lists the supported releases, so that it is the real one), GlobalMemoryStatusEx.
class CWinSystemFacts final : public ISystemFacts {
public:
    std::string ProductName() const override;
    std::optional<OsVersionNumbers> Version() const override;
    MemoryStatus Memory() const override;
};

} // namespace velquist
