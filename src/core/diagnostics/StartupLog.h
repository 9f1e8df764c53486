#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace velquist {

class IClock;
class IStartupLog;
class ISystemFacts;

// Holds the start-up log's stream until the process ends; after the header only a missed schedule's line is
// written to it.
class CLogHolder {
public:
    void Reset(std::unique_ptr<std::ostream> stream = nullptr) { m_pStream = std::move(stream); }
    std::ostream* Stream() const { return m_pStream.get(); }

private:
    std::unique_ptr<std::ostream> m_pStream;
};

// What the start-up log is made of.
struct StartupLogSources {
    IStartupLog& files;
    const IClock& clock;
    const ISystemFacts& facts;
    std::string programPath; // the running program's full path
    std::string versionText; // this build's version text, "1006" for 1.0.0.6
};

// Writes the start-up log into tempFolder: keeps the previous run's log as Velquistold.log and writes this run's
// header into Velquist.log. The stream goes into holder whether or not it opened; returns it when it opened,
// else nullptr (nothing is then written, and nothing is told).
std::ostream* StartDiagnosticLog(const std::string& tempFolder, CLogHolder& holder, const StartupLogSources& sources);

} // namespace velquist
