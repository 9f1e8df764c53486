/*
 * Checks the moment or duration of a command and returns the refusal as a sentence, or an empty
 * string when there is nothing to refuse. Durations are compared in seconds, moments by their
 * local date in the given zone.
 */
#include "MomentLimits.h"

namespace velquist {

bool DateWithinLimit(const CivilDate& date)
{
    // The limit is inclusive: 2999-12-31 passes and 3000-01-01 does not.
    return !(kLatestDate < date);
}

bool MomentWithinLimit(std::time_t moment, const ILocalTime& zone)
{
    std::tm fields {};
    return zone.ToLocal(moment, fields) && DateWithinLimit({fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday});
}

std::string CommandLimitError(const InstanceCommand& command, const ILocalTime& zone)
{
    switch (command.kind) {
    case InstanceCommand::Kind::Start:
        if (command.relative) {
            // Zero is a valid delay, and exactly 366 days (31,622,400 seconds) still passes.
            if (command.seconds < 0 || command.seconds > kMaxDurationSeconds) {
                return "The delay must be " + std::string(kDurationLimit) + ".";
            }
            return {};
        }
        // A moment before 1970 is a past one: the start check refuses it.
        if (command.moment > 0 && !MomentWithinLimit(command.moment, zone)) {
            return "The moment " + std::string(kTooFarAhead) + ".";
        }
        return {};
    case InstanceCommand::Kind::Postpone:
        // Unlike a start's delay, a postponement of zero is refused.
        if (command.seconds <= 0 || command.seconds > kMaxDurationSeconds) {
            return "The postponement must be longer than zero and " + std::string(kDurationLimit) + ".";
        }
        return {};
    case InstanceCommand::Kind::Show:
    case InstanceCommand::Kind::Cancel:
    case InstanceCommand::Kind::Status:
        break;
    }
    return {};
}

} // namespace velquist
