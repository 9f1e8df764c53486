/*
 * Builds the text of the diagnostic log and writes it to a stream. WriteLogHeader runs the
 * sequence: start time, program path, version, then the operating system and the memory figures,
 * which it asks of SystemFacts() at that moment. Finished lines go through WriteLogLine, so they
 * share one line ending and one flush rule. LogPathsIn stands apart: it only derives file names
 * and opens nothing.
 */
#include "LogLines.h"

#include "VelquistConfig.h"
#include "settings/Version.h"

#include <cstdio>

namespace velquist {

namespace {

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Rounds down: 1023 bytes give 0 and 1536 give 1.
long Kilobytes(std::uint64_t bytes)
{
    return static_cast<long>(bytes / 1024U);
}

constexpr int kFigureWidth = 7;
constexpr const char* kUnit = "K";

} // namespace

std::string FormatLogTime(const std::tm& local)
{
    // An index outside the table gives a question mark instead of a read past its end, so a
    // std::tm with odd values still yields a line.
    const auto pick = [](const auto& names, int index) {
        return index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : "?";
    };
    char buffer[80];
    // tm_year counts from 1900 and tm_mon from 0, so weekday 1, month 2, day 4, year 124 and
    // 9:05:07 give "Monday, March 04, 2024 09:05:07".
    std::snprintf(buffer, sizeof buffer, "%s, %s %02d, %04d %02d:%02d:%02d", pick(kWeekdays, local.tm_wday),
                  pick(kMonths, local.tm_mon), local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

std::vector<std::string> MemoryLines(const MemoryStatus& memory)
{
    std::vector<std::string> lines {"Memory statistics"};
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%ld percent of memory is in use.", static_cast<long>(memory.memoryLoad));
    lines.emplace_back(buffer);
    // The star takes the width from the argument before the figure, so the two must stay in this
    // order; 2048 is printed with three spaces of padding.
    std::snprintf(buffer, sizeof buffer, "There are %*ld total %sB of physical memory.", kFigureWidth,
                  Kilobytes(memory.totalPhys), kUnit);
    lines.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "There are %*ld free %sB of available physical memory.", kFigureWidth,
                  Kilobytes(memory.availPhys), kUnit);
    lines.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "There are %*ld total %sB of paging file.", kFigureWidth,
                  Kilobytes(memory.totalPageFile), kUnit);
    lines.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "There are %*ld free %sB of available paging file.", kFigureWidth,
                  Kilobytes(memory.availPageFile), kUnit);
    lines.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "There are %*ld total %sB of virtual memory.", kFigureWidth,
                  Kilobytes(memory.totalVirtual), kUnit);
    lines.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer, "There are %*ld free %sB of available virtual memory.", kFigureWidth,
                  Kilobytes(memory.availVirtual), kUnit);
    lines.emplace_back(buffer);
    return lines;
}

void WriteLogLine(std::ostream& log, std::string_view text)
{
    log << text << "\r\n";
    // Flushed line by line, so that what was logged before a crash has already left the stream's
    // buffer.
    log.flush();
}

std::string GetWindowsProductName()
{
    return SystemFacts().ProductName();
}

void LogOperatingSystem(std::ostream* log)
{
    if (log == nullptr) {
        return;
    }
    WriteLogLine(*log, "Operating System");
    *log << GetWindowsProductName();
    if (const auto version = SystemFacts().Version()) {
        char buffer[100];
        // The leading space joins this to the product name, which was written without a line end.
        std::snprintf(buffer, sizeof buffer, " Version %d.%d (Build %d)", version->major, version->minor,
                      version->build);
        WriteLogLine(*log, buffer);
    }
}

void WriteLogHeader(std::ostream& log, const std::tm& start, std::string_view programPath, std::string_view versionText)
{
    WriteLogLine(log, "Log Started " + FormatLogTime(start));
    WriteLogLine(log, "program exe path " + std::string(programPath));
    WriteLogLine(log, "Program Version " + FormatVersionNumber(versionText));
    LogOperatingSystem(&log);
    for (const std::string& line : MemoryLines(SystemFacts().Memory())) {
        WriteLogLine(log, line);
    }
}

std::optional<DiagnosticLogPaths> LogPathsIn(std::string_view tempFolder)
{
    // Only the text up to the last slash counts: "/tmp/" gives names inside /tmp, but "/tmp" gives
    // names in the root folder, so a folder needs its closing slash.
    const auto slash = tempFolder.find_last_of('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string folder(tempFolder.substr(0, slash + 1));
    const std::string product = config::kProductName;
    return DiagnosticLogPaths {folder + product + ".log", folder + product + "old.log"};
}

} // namespace velquist
