#pragma once

#include "ports/IConsole.h"

namespace velquist {

// Standard output and standard error, one line at a time, flushed at once.
class CStdConsole final : public IConsole {
public:
    void Out(const std::string& line) override;
    void Error(const std::string& line) override;
};

} // namespace velquist
