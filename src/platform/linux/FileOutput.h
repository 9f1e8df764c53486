#pragma once

#include "ports/IFileOutput.h"

namespace velquist {

// Files created new with open(2): O_EXCL and O_NOFOLLOW, so that a file or a link put in its place first is
// refused, and mode 0700, as a downloaded program is to be run by its owner only. Kept open for reading back.
class CLinuxFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override;
};

} // namespace velquist
