#pragma once

#include "ports/IProgramLauncher.h"

namespace velquist {

// Starts a program detached from this process (it is not this process's child and outlives it).
class CProgramLauncher final : public IProgramLauncher {
public:
    bool Start(const std::string& program, const std::string& workingFolder) override;
};

} // namespace velquist
