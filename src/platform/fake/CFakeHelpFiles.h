#pragma once

#include "ports/IHelpFiles.h"

#include <string>
#include <vector>

namespace velquist {

// Help files: m_haveViewer and m_haveBrowser say what is at hand to show them; every extraction is recorded as
// "<file>::<topic>" in m_extracted and gives m_page (empty: the topic could not be extracted).
class CFakeHelpFiles final : public IHelpFiles {
public:
    bool m_haveViewer = false;
    bool m_haveBrowser = true;
    std::string m_page;
    std::vector<std::string> m_extracted;

    bool HaveViewer() override { return m_haveViewer; }
    bool HaveBrowser() override { return m_haveBrowser; }
    std::string ExtractTopic(const std::string& helpFile, const std::string& topic) override
    {
        m_extracted.push_back(helpFile + "::" + topic);
        return m_page;
    }
};

} // namespace velquist
