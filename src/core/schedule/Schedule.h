#pragma once

#include "base/CivilDate.h"
#include "base/ClockTime.h"
#include "ports/ILocalTime.h"

#include <compare>
#include <ctime>

namespace velquist {

enum class StartCheck { Accepted, DateRefused, TimeRefused };

// The local calendar date of a time value ({0, 0, 0} when it has none).
CivilDate LocalDate(std::time_t value, const ILocalTime& zone);

// The local time of day of a time value ({0, 0, 0} when it has none).
ClockTime LocalClock(std::time_t value, const ILocalTime& zone);

// The moment a local wall clock shows a time of day on a calendar date: the chosen moment, the date picker's
// D joined to the time picker's time of day. A time of day that the daylight-saving change skips on that date
// moves forward by the length of the gap; one that occurs twice is taken at its first occurrence, so the
// power-off is never an hour late.
std::time_t ChosenMoment(const CivilDate& date, const ClockTime& time, const ILocalTime& zone);

// The start check: the date refusal when D is before today, else the time refusal when now is past M.
StartCheck CheckStart(std::time_t moment, const CivilDate& date, std::time_t now, const ILocalTime& zone);

// The arrival test: D is not before today and now has reached M.
bool HasArrived(std::time_t moment, const CivilDate& date, std::time_t now, const ILocalTime& zone);

} // namespace velquist
