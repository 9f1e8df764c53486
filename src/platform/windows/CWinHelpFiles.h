#pragma once

#include "ports/IHelpFiles.h"

#include <string>

namespace velquist {

// Help files in the system's HTML Help viewer (HtmlHelpW of hhctrl.ocx, taken from System32 only), which reads
// the compiled file itself: nothing is ever extracted.
class CWinHelpFiles final : public IHelpFiles {
public:
    bool HaveViewer() override;
    bool ShowTopic(const std::string& helpFile, const std::string& topic) override;
    bool HaveBrowser() override { return false; } // never needed: the viewer reads the file itself
    std::string ExtractTopic(const std::string&, const std::string&) override { return {}; }
};

} // namespace velquist
