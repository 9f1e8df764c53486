/*
 * Serves one ILocalTime for the process's own zone: a stateless adapter over ProcessLocalFields
 * and ProcessTimeFromLocal, built at the first call and shared by later ones.
 */
#include "ProcessZone.h"

#include "base/LocalFields.h"

namespace velquist {

namespace {

class CProcessLocalTime final : public ILocalTime {
public:
    bool ToLocal(std::time_t value, std::tm& out) const override { return ProcessLocalFields(value, out); }
    std::time_t FromLocal(std::tm& fields) const override { return ProcessTimeFromLocal(fields); }
};

} // namespace

const ILocalTime& ProcessLocalTime()
{
    static const CProcessLocalTime zone;
    return zone;
}

} // namespace velquist
