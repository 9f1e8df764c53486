/*
 * Converts between time values and local calendar fields through the C library, hiding the
 * differing argument order and success result of localtime_s and localtime_r behind one stateless
 * shared object.
 */
#include "LocalTime.h"

namespace velquist {

namespace {

class CSystemLocalTime final : public ILocalTime {
public:
    bool ToLocal(std::time_t value, std::tm& out) const override
    {
#ifdef _WIN32
        return localtime_s(&out, &value) == 0;
#else
        return localtime_r(&value, &out) != nullptr;
#endif
    }
    std::time_t FromLocal(std::tm& fields) const override
    {
        return std::mktime(&fields);
    }
};

} // namespace

const ILocalTime& SystemLocalTime()
{
    static const CSystemLocalTime zone;
    return zone;
}

} // namespace velquist
