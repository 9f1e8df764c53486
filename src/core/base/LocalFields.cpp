/*
 * Converts time values to local calendar fields and back; a failed conversion to fields returns
 * false.
 */
#include "LocalFields.h"

namespace velquist {

bool ProcessLocalFields(std::time_t value, std::tm& out)
{
#ifdef _WIN32
    return localtime_s(&out, &value) == 0;
#else
    return localtime_r(&value, &out) != nullptr;
#endif
}

std::time_t ProcessTimeFromLocal(std::tm& fields)
{
    return std::mktime(&fields);
}

} // namespace velquist
