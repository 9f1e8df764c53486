#pragma once

#include <ctime>

namespace velquist {

// The C library's conversion between time values and local calendar fields in the process's zone: the one place
// that chooses between the two systems' thread-safe forms. The core reaches local time through the ILocalTime
// port; this serves the platforms' implementations of it and the start-up log.
bool ProcessLocalFields(std::time_t value, std::tm& out);

// The time value of local fields in the process's zone, read and normalised as mktime does.
std::time_t ProcessTimeFromLocal(std::tm& fields);

} // namespace velquist
