#pragma once

#include "PowerAction.h"
#include "base/Texts.h"

#include <functional>
#include <string>
#include <utility>

namespace velquist {

struct PowerOffResult {
    PowerOffResult() = default;
    PowerOffResult(bool isRequested, std::string why = {}, std::string blocker = {})
        : requested(isRequested), reason(std::move(why)), blockedBy(std::move(blocker))
    {
    }

    bool requested = false; // the system accepted the request and is carrying it out
    std::string reason; // why it refused (or did not answer), in words for the user, when it did
    std::string blockedBy; // the program that holds the action back, when that is why; reason is then its own
};

// Whether the system can carry out an action, and why not when it cannot.
struct ActionAvailability {
    bool available = true;
    std::string reason;
};

// Asks the operating system for the power actions: power off at once without asking the user, and the
// other actions of PowerAction.
class IPowerOff {
public:
    using Done = std::function<void(const PowerOffResult&)>;
    using AvailabilityDone = std::function<void(PowerAction, const ActionAvailability&)>;

    virtual ~IPowerOff() = default;

    // Starts the request and returns at once: the window keeps answering while the system decides. done runs
    // exactly once on the calling (GUI) thread, within the implementation's deadline, unless this object is
    // destroyed first.
    virtual void RequestPowerOff(Done done) = 0;

    // The same for any action. closePrograms: programs are closed without asking them (unsaved work may be
    // lost); otherwise the request gives way to programs that ask for time, and one that blocks it is named in
    // the refusal. Power off with closePrograms is RequestPowerOff.
    virtual void RequestAction(PowerAction action, bool closePrograms, Done done)
    {
        if (action == PowerAction::PowerOff && closePrograms) {
            RequestPowerOff(std::move(done));
        } else {
            PowerOffResult refused;
            refused.reason = Text(TextId::ActionUnavailable);
            done(refused);
        }
    }

    // Asks which actions the system can carry out; done runs on the GUI thread once for each action other than
    // Power off (always offered), possibly later, unless this object is destroyed first.
    virtual void QueryAvailability(AvailabilityDone done)
    {
        for (const PowerAction action : kAllActions) {
            if (action != PowerAction::PowerOff) {
                done(action, ActionAvailability {false, std::string(Text(TextId::ActionNotOffered))});
            }
        }
    }
};

} // namespace velquist
