#pragma once

#include "LocalTime.h"
#include "base/CivilDate.h"
#include "ports/IInstanceChannel.h"

#include <ctime>
#include <string>

namespace velquist {

// The moments and durations a command may name, the same on every system and for every way a command arrives
// (the command line, the session bus, the pipe): what one system's calendar cannot hold is refused everywhere.

// The longest duration --in and --postpone take, and the latest date a moment may fall on.
inline constexpr long long kMaxDurationSeconds = 366LL * 24 * 3600;
inline constexpr CivilDate kLatestDate {2999, 12, 31};

inline constexpr const char* kTooFarAhead = "lies too far ahead: the latest date is 2999-12-31";
inline constexpr const char* kDurationLimit = "at most 366 days";

// Whether a typed date lies within the limit (checked before the date becomes a moment).
bool DateWithinLimit(const CivilDate& date);
// Whether a moment's local date lies within the limit; a moment without a local date does not.
bool MomentWithinLimit(std::time_t moment, const ILocalTime& zone = SystemLocalTime());

// Why a command a running copy receives cannot be carried out as far as its moment or duration go; empty when
// it can. A past moment is left to the start check, which says so in the window's words.
std::string CommandLimitError(const InstanceCommand& command, const ILocalTime& zone = SystemLocalTime());

} // namespace velquist
