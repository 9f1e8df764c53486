#pragma once

#include "ports/IPowerOff.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velquist {

// Records power-off requests and answers each with a scripted result (accepted unless told otherwise): at
// once, or when the test calls Answer() (SetAnswersLater).
class CFakePowerOff final : public IPowerOff {
public:
    explicit CFakePowerOff(std::vector<std::string>* journal = nullptr) : m_journal(journal) { }

    void RequestPowerOff(Done done) override
    {
        ++m_requests;
        if (m_journal != nullptr) {
            m_journal->push_back("RequestPowerOff");
        }
        if (m_bAnswersLater) {
            m_pending.push_back(std::move(done));
        } else {
            done(m_result);
        }
    }
    // Actions other than a forced power-off are recorded as "<keyword> force|ask" and answered alike.
    void RequestAction(PowerAction action, bool closePrograms, Done done) override
    {
        if (action == PowerAction::PowerOff && closePrograms) {
            RequestPowerOff(std::move(done));
            return;
        }
        m_actions.push_back(std::string(ActionKeyword(action)) + (closePrograms ? " force" : " ask"));
        RequestPowerOff(std::move(done));
    }
    // Every action is available unless the test said otherwise.
    void QueryAvailability(AvailabilityDone done) override
    {
        for (const PowerAction action : kAllActions) {
            if (action != PowerAction::PowerOff) {
                const auto it = m_unavailable.find(action);
                done(action,
                     it == m_unavailable.end() ? ActionAvailability {} : ActionAvailability {false, it->second});
            }
        }
    }
    void Refuse(std::string reason) { m_result = {false, std::move(reason)}; }
    void Block(std::string program, std::string why) { m_result = {false, std::move(why), std::move(program)}; }
    void SetAnswersLater(bool later) { m_bAnswersLater = later; }
    // Answers the requests still waiting, in order.
    void Answer()
    {
        auto pending = std::move(m_pending);
        m_pending.clear();
        for (auto& done : pending) {
            done(m_result);
        }
    }
    int Requests() const { return m_requests; }
    std::size_t Pending() const { return m_pending.size(); }

    std::vector<std::string> m_actions;
    std::map<PowerAction, std::string> m_unavailable;

private:
    std::vector<std::string>* m_journal;
    PowerOffResult m_result {true, {}};
    bool m_bAnswersLater = false;
    std::vector<Done> m_pending;
    int m_requests = 0;
};

} // namespace velquist
