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

inline CLogHolder g_logHolder;

// The start-up log, written by the platform into its temporary folder.
class IStartupLog {
public:
    virtual ~IStartupLog() = default;
    // Writes the start-up log into tempFolder: keeps the previous run's log as Velquistold.log and writes this
    // run's header into Velquist.log, and leaves the stream in g_logHolder. Links planted at either name are not
    // followed. Returns the open stream, or nullptr when the log could not be opened (the holder then holds a
    // stream that failed).
    virtual std::ostream* StartDiagnosticLog(const std::string& tempFolder) = 0;
};

} // namespace velquist
