#pragma once

#include "base/LocalFields.h"
#include "ports/ILocalTime.h"

namespace velquist {

// The user's zone as the C library reads it (TZ, else /etc/localtime).
class CLinuxLocalTime final : public ILocalTime {
public:
    bool ToLocal(std::time_t value, std::tm& out) const override { return ProcessLocalFields(value, out); }
    std::time_t FromLocal(std::tm& fields) const override { return ProcessTimeFromLocal(fields); }
};

} // namespace velquist
