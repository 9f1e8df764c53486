#pragma once

#include "ports/IFileOutput.h"

namespace velquist {

// Files created exclusively: a file already at the name is removed first (a planted link goes, not what it
// points to), then the new one is made with CREATE_NEW and no sharing, so nothing else can open it while it
// is written.
class CWinFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override;
};

} // namespace velquist
