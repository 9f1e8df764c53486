#pragma once

#include "ports/IFileOutput.h"

namespace velquist {

// Files created with open(2): O_NOFOLLOW, so that a link planted in place of the file is refused, and mode
// 0700, as a downloaded program is to be run by its owner only.
class CLinuxFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override;
};

} // namespace velquist
