#pragma once

#include "Schedule.h"

namespace velquist {

// The process's own zone, for the command line's parser, which reads a typed time before any services exist.
const ILocalTime& ProcessLocalTime();

inline CivilDate LocalDate(std::time_t value)
{
    return LocalDate(value, ProcessLocalTime());
}

inline std::time_t ChosenMoment(const CivilDate& date, const ClockTime& time)
{
    return ChosenMoment(date, time, ProcessLocalTime());
}

} // namespace velquist
