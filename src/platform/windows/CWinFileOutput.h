#pragma once

#include "ports/IFileOutput.h"

namespace velquist {

// Files created exclusively: made new with CREATE_NEW (anything already at the name is refused) and held
// without sharing, so nothing else can open, change or run it while it is written. Sealed, it is held for
// reading with nothing but reading shared: it can be checked, copied and started, but not changed, renamed or
// removed until it is closed.
class CWinFileOutput final : public IFileOutput {
public:
    std::unique_ptr<IOutputFile> Create(const std::string& path) override;
};

} // namespace velquist
