#pragma once

#include "ports/IProcessFinder.h"

#include <string>
#include <vector>

namespace velquist {

// A running copy that ends by itself after a number of probes, or when asked to close a number of times
// (-1: never). Records every call in order ("probe", "close").
class CFakeProcessFinder final : public IProcessFinder {
public:
    bool m_running = false;
    int m_endsAfterProbes = -1;
    int m_endsAfterCloses = -1;
    std::vector<std::string> m_calls;

    bool FindRunningCopy() override
    {
        m_calls.emplace_back("probe");
        if (m_running && m_endsAfterProbes >= 0 && Count("probe") > m_endsAfterProbes) {
            m_running = false;
        }
        return m_running;
    }
    bool CloseRunningCopy() override
    {
        m_calls.emplace_back("close");
        if (m_running && m_endsAfterCloses >= 0 && Count("close") >= m_endsAfterCloses) {
            m_running = false;
        }
        return !m_running;
    }
    int Count(const std::string& call) const
    {
        int count = 0;
        for (const std::string& c : m_calls) {
            count += c == call ? 1 : 0;
        }
        return count;
    }
};

} // namespace velquist
