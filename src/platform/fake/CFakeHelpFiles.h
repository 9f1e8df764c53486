#pragma once

#include "ports/IHelpFiles.h"

#include <string>
#include <vector>

namespace velquist {

// Help files: m_haveViewer and m_haveBrowser say what is at hand to show them; a topic shown in the viewer is
// recorded as "<file>::<topic>" in m_shown and succeeds as m_showsTopics says; every extraction is recorded alike
// in m_extracted and gives m_page (empty: the topic could not be extracted).
class CFakeHelpFiles final : public IHelpFiles {
public:
    bool m_haveViewer = false;
    bool m_haveBrowser = true;
    bool m_showsTopics = false;
    std::vector<std::string> m_shown;
    std::string m_page;
    std::vector<std::string> m_extracted;

    bool HaveViewer() override { return m_haveViewer; }
    bool HaveBrowser() override { return m_haveBrowser; }
    bool ShowTopic(const std::string& helpFile, const std::string& topic) override
    {
        m_shown.push_back(helpFile + "::" + topic);
        return m_showsTopics;
    }
    std::string ExtractTopic(const std::string& helpFile, const std::string& topic) override
    {
        m_extracted.push_back(helpFile + "::" + topic);
        return m_page;
    }
};

} // namespace velquist
