#include "StartupLog.h"

#include "LogLines.h"
#include "base/LocalFields.h"
#include "ports/IClock.h"
#include "ports/IStartupLog.h"

#include <ctime>
#include <optional>

namespace velquist {

namespace {

std::tm LocalTime(std::time_t value)
{
    std::tm local {};
    ProcessLocalFields(value, local);
    return local;
}

// Copies the current log over the old one; without a current log the old one stays as it is.
void KeepAsOldLog(IStartupLog& files, const DiagnosticLogPaths& paths)
{
    const std::optional<std::string> previous = files.ReadLogFile(paths.current);
    if (!previous) {
        return;
    }
    const std::unique_ptr<std::ostream> old = files.CreateLogFile(paths.old);
    if (old && *old) {
        old->write(previous->data(), static_cast<std::streamsize>(previous->size()));
        old->flush();
    }
}

} // namespace

std::ostream* StartDiagnosticLog(const std::string& tempFolder, CLogHolder& holder, const StartupLogSources& sources)
{
    const std::tm start = LocalTime(sources.clock.Now());
    const auto paths = LogPathsIn(tempFolder);
    if (paths) {
        KeepAsOldLog(sources.files, *paths);
    }
    holder.Reset();
    std::unique_ptr<std::ostream> stream = paths ? sources.files.CreateLogFile(paths->current) : nullptr;
    if (!stream) {
        // A holder always holds a stream, as it does when the file did not open.
        stream = std::make_unique<std::ostream>(nullptr);
    }
    holder.Reset(std::move(stream));
    std::ostream& log = *holder.Stream();
    if (!log) {
        return nullptr;
    }
    WriteLogHeader(log, start, sources.programPath, sources.versionText, sources.facts);
    return &log;
}

} // namespace velquist
