#pragma once

#include "ports/IStartupLog.h"

namespace velquist {

// The start-up log's files in the private temporary folder; a link or junction at the name is opened as itself
// and then refused.
class CWinStartupLog final : public IStartupLog {
public:
    std::optional<std::string> ReadLogFile(const std::string& path) override;
    std::unique_ptr<std::ostream> CreateLogFile(const std::string& path) override;
};

} // namespace velquist
