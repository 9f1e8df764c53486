#pragma once

#include "ports/IHelpFiles.h"

#include <string>

namespace velquist {

// The Win32 front end shows a help topic with the system's HTML Help control, which every Windows has: the
// viewer is always there, and nothing is ever extracted.
class CWinHelpFiles final : public IHelpFiles {
public:
    bool HaveViewer() override { return true; }
    bool HaveBrowser() override { return false; } // never needed: the viewer is always there
    std::string ExtractTopic(const std::string&, const std::string&) override { return {}; }
};

} // namespace velquist
