#pragma once

#include "ports/IHelpFiles.h"

#include <string>
#include <vector>

namespace velquist {

// Help files: m_haveViewer says whether a viewer is at hand; every extraction is recorded as "<file>::<topic>"
// in m_extracted and gives m_page (empty: the topic could not be extracted).
class CFakeHelpFiles final : public IHelpFiles {
public:
    bool m_haveViewer = false;
    std::string m_page;
    std::vector<std::string> m_extracted;

    bool HaveViewer() override { return m_haveViewer; }
    std::string ExtractTopic(const std::string& helpFile, const std::string& topic) override
    {
        m_extracted.push_back(helpFile + "::" + topic);
        return m_page;
    }
};

} // namespace velquist
