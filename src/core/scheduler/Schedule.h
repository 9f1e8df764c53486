#pragma once

#include "LocalTime.h"
#include "base/CivilDate.h"

#include <compare>
#include <ctime>

namespace velquist {

enum class StartCheck { Accepted, DateRefused, TimeRefused };

// The local calendar date of a time value.
CivilDate LocalDate(std::time_t value, const ILocalTime& zone = SystemLocalTime());

// The chosen moment: the calendar date D joined to the local time of day of T. A time of day that the
// daylight-saving change skips on D moves forward by the length of the gap; one that occurs twice is taken
// at its first occurrence, so the power-off is never an hour late.
std::time_t ChosenMoment(const CivilDate& date, std::time_t timeOfDay, const ILocalTime& zone = SystemLocalTime());

// The local wall-clock time on a date, with ChosenMoment's daylight-saving rules.
std::time_t MomentAt(const CivilDate& date, int hour, int minute, int second,
                     const ILocalTime& zone = SystemLocalTime());

// The start check: the date refusal when D is before today, else the time refusal when now is past M.
StartCheck CheckStart(std::time_t moment, const CivilDate& date, std::time_t now,
                      const ILocalTime& zone = SystemLocalTime());

// The arrival test: D is not before today and now has reached M.
bool HasArrived(std::time_t moment, const CivilDate& date, std::time_t now, const ILocalTime& zone = SystemLocalTime());

} // namespace velquist
