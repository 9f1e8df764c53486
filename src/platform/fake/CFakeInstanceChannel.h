#pragma once

#include "ports/IConsole.h"
#include "ports/IInstanceChannel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velquist {

// The console as two lists of lines.
class CFakeConsole final : public IConsole {
public:
    void Out(const std::string& line) override { m_out.push_back(line); }
    void Error(const std::string& line) override { m_err.push_back(line); }
    std::vector<std::string> m_out;
    std::vector<std::string> m_err;
};

// A single-instance channel in one process: a test links two of them (Link) to play the running copy and a
// later start. Unlinked, Claim succeeds as for the first copy.
class CFakeInstanceChannel final : public IInstanceChannel {
public:
    bool Claim() override
    {
        ++m_claims;
        return m_pRunning == nullptr;
    }
    Presence FindRunningCopy() override
    {
        return m_presence.value_or(m_pRunning != nullptr ? Presence::Running : Presence::None);
    }
    void Serve(Handler handler) override { m_handler = std::move(handler); }
    std::optional<InstanceReply> Send(const InstanceCommand& command) override
    {
        m_sent.push_back(command);
        if (m_pRunning == nullptr || !m_pRunning->m_handler) {
            return std::nullopt; // the running copy does not answer
        }
        return m_pRunning->m_handler(command);
    }
    // This channel belongs to a later start; running is the running copy's.
    void Link(CFakeInstanceChannel& running) { m_pRunning = &running; }
    bool Serving() const { return static_cast<bool>(m_handler); }

    std::vector<InstanceCommand> m_sent;
    int m_claims = 0;
    std::optional<Presence> m_presence; // none: Running when linked, else None

private:
    CFakeInstanceChannel* m_pRunning = nullptr;
    Handler m_handler;
};

} // namespace velquist
