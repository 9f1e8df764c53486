#pragma once

#include "ports/IFileSystem.h"
#include "ports/IStartupLog.h"
#include "ports/ISystemFacts.h"

#include <string>

namespace velquist {

// The start-up log of IStartupLog, with the program's path and the system's facts given.
std::ostream* StartDiagnosticLog(const std::string& tempFolder, const std::string& programPath,
                                 const ISystemFacts& facts);

class CLinuxStartupLog final : public IStartupLog {
public:
    CLinuxStartupLog(IFileSystem& files, const ISystemFacts& facts) : m_files(files), m_facts(facts) { }
    std::ostream* StartDiagnosticLog(const std::string& tempFolder) override
    {
        return velquist::StartDiagnosticLog(tempFolder, m_files.ProgramPath(), m_facts);
    }

private:
    IFileSystem& m_files;
    const ISystemFacts& m_facts;
};

} // namespace velquist
