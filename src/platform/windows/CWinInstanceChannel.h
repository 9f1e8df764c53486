#pragma once

#include "ports/IInstanceChannel.h"

namespace velquist {

// Every copy runs alone for now: the per-user, per-session named pipe is not built yet, so a later start
// keeps its own schedule.
class CWinInstanceChannel final : public IInstanceChannel {
public:
    bool Claim() override { return true; }
    void Serve(Handler handler) override { m_handler = std::move(handler); }
    std::optional<InstanceReply> Send(const InstanceCommand&) override { return std::nullopt; }

private:
    Handler m_handler;
};

} // namespace velquist
