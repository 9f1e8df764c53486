#pragma once

#include "ports/IPowerOff.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace velquist {

// Counts power-off requests and answers with a scripted result (accepted unless told otherwise).
class CFakePowerOff final : public IPowerOff {
public:
    explicit CFakePowerOff(std::vector<std::string>* journal = nullptr) : m_journal(journal) { }

    PowerOffResult RequestPowerOff() override
    {
        ++m_requests;
        if (m_journal != nullptr) {
            m_journal->push_back("RequestPowerOff");
        }
        return m_result;
    }
    void Refuse(std::string reason) { m_result = {false, std::move(reason)}; }
    int Requests() const { return m_requests.load(); }

private:
    std::vector<std::string>* m_journal;
    PowerOffResult m_result {true, {}};
    std::atomic<int> m_requests {0};
};

class CScopedPowerOff {
public:
    explicit CScopedPowerOff(IPowerOff& powerOff) { SetPowerOff(&powerOff); }
    CScopedPowerOff(const CScopedPowerOff&) = delete;
    CScopedPowerOff& operator=(const CScopedPowerOff&) = delete;
    ~CScopedPowerOff() { SetPowerOff(nullptr); }
};

} // namespace velquist
