#pragma once

#include "PowerAction.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace velquist {

// A command handed from a second start to the running copy.
struct InstanceCommand {
    enum class Kind { Show, Start, Cancel, Postpone, Status };
    Kind kind = Kind::Show;
    std::optional<PowerAction> action; // Start: none keeps the window's choice
    std::time_t moment = 0; // Start
    int seconds = 0; // Postpone; Start with relative: the moment is this many seconds after the command arrives
    bool relative = false;
};

// The running copy's answer. exitCode: 0 done, 1 nothing to act on (no schedule), 2 refused; text is the
// line the second start prints (on standard error for 2).
struct InstanceReply {
    int exitCode = 0;
    std::string text;
    // Status: the schedule, when one runs.
    bool scheduled = false;
    PowerAction action = PowerAction::PowerOff;
    std::time_t moment = 0;
};

inline InstanceReply ReplyLine(int exitCode, std::string text)
{
    InstanceReply reply;
    reply.exitCode = exitCode;
    reply.text = std::move(text);
    return reply;
}

// One copy per user and session: the first start claims the channel and serves it; a later start hands its
// command over. Costs nothing while nobody calls.
class IInstanceChannel {
public:
    using Handler = std::function<InstanceReply(const InstanceCommand&)>;
    // Whether a copy of this user and session runs: none, one that Send can reach, one that this process
    // cannot reach (no way to it from here), or unknown (the channel can tell only by claiming).
    enum class Presence { None, Running, Unreachable, Unknown };

    virtual ~IInstanceChannel() = default;

    // For a command to the running copy, which never becomes the running copy itself: looks without claiming.
    virtual Presence FindRunningCopy() { return Presence::Unknown; }

    // Makes this process the running copy; false when another copy of this user and session holds the channel
    // (true also when there is no channel to hold: the program then runs alone).
    virtual bool Claim() = 0;
    // In the running copy: commands arrive on the GUI thread, and the handler's reply goes back to the sender.
    virtual void Serve(Handler handler) = 0;
    // In a later start: hands the command over and waits for the reply; none when the running copy cannot
    // be reached.
    virtual std::optional<InstanceReply> Send(const InstanceCommand& command) = 0;
};

} // namespace velquist
