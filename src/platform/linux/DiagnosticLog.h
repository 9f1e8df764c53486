#pragma once

#include "ports/IStartupLog.h"

namespace velquist {

// The start-up log's files in the private temporary folder, opened with O_NOFOLLOW and checked to be regular.
class CLinuxStartupLog final : public IStartupLog {
public:
    std::optional<std::string> ReadLogFile(const std::string& path) override;
    std::unique_ptr<std::ostream> CreateLogFile(const std::string& path) override;
};

} // namespace velquist
