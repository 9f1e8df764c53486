#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace velquist {

// Holds the start-up log's stream until the process ends; nothing writes to it after the header.
class CLogHolder {
public:
    void Reset(std::unique_ptr<std::ostream> stream = nullptr) { m_pStream = std::move(stream); }
    std::ostream* Stream() const { return m_pStream.get(); }

private:
    std::unique_ptr<std::ostream> m_pStream;
};

extern CLogHolder g_logHolder;

// Writes the start-up log into tempFolder: keeps the previous run's log as Velquistold.log and writes this
// run's header into Velquist.log. Links planted at either name are not followed. Returns the open stream, or
// nullptr when the log could not be opened (the holder then holds a stream that failed).
std::ostream* StartDiagnosticLog(const std::string& tempFolder);

} // namespace velquist
