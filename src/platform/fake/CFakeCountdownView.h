#pragma once

#include "views/ICountdownView.h"

#include <string>
#include <vector>

namespace velquist {

// The countdown window as plain values; every line it was given is kept, in order.
class CFakeCountdownView final : public ICountdownView {
public:
    void ShowCountdown(const CountdownLabels& labels, const std::string& text) override
    {
        m_labels = labels;
        m_bShown = true;
        ++m_shows;
        m_lines.push_back(text);
    }
    void SetCountdownText(const std::string& text) override { m_lines.push_back(text); }
    void HideCountdown() override { m_bShown = false; }
    bool IsCountdownShown() const override { return m_bShown; }

    std::string Line() const { return m_lines.empty() ? std::string() : m_lines.back(); }

    CountdownLabels m_labels;
    std::vector<std::string> m_lines;
    bool m_bShown = false;
    int m_shows = 0;
};

} // namespace velquist
