/*
 * Builds the start-up log's header and writes it to a stream the caller has opened. WriteLogHeader
 * sets the order of the lines and takes the system's details through ISystemFacts, while
 * WriteLogLine ends and flushes each finished line. LogPathsIn only works out the names of the
 * current and previous logs; it touches no file.
 */
#include "LogLines.h"

#include "VelquistConfig.h"
#include "base/PathNames.h"
#include "settings/Version.h"

#include <cstdio>

namespace velquist {

namespace {

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Unsigned 64-bit: a long has 32 bits on Windows, where a process's virtual memory alone is 128 TiB.
unsigned long long Kilobytes(std::uint64_t bytes)
{
    // The cast gives the exact type %llu expects, as uint64_t is unsigned long on some systems.
    // The division rounds down: 1535 bytes count as 1.
    return static_cast<unsigned long long>(bytes / 1024U);
}

constexpr int kFigureWidth = 7;
constexpr const char* kUnit = "K";

} // namespace

std::string FormatLogTime(const std::tm& local)
{
    const auto pick = [](const auto& names, int index) {
        // An index outside the table prints as "?" instead of reading past the array.
        return index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : "?";
    };
    char buffer[80];
    // A tm counts years from 1900 and months from 0, so tm_year 110 and tm_mon 5 print as 2010 and
    // June.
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
    // Each figure line: "There are <KB, width 7> <kind> KB of <what>."
    const auto figure = [&](const char* kind, std::uint64_t bytes, const char* what) {
        // The * takes the width from kFigureWidth, which must be an int. 1048576 bytes print as
        // 1024 after three padding spaces; a figure of more than seven digits widens the line and
        // is not cut.
        std::snprintf(buffer, sizeof buffer, "There are %*llu %s %sB of %s.", kFigureWidth, Kilobytes(bytes), kind,
                      kUnit, what);
        lines.emplace_back(buffer);
    };
    figure("total", memory.totalPhys, "physical memory");
    figure("free", memory.availPhys, "available physical memory");
    figure("total", memory.totalPageFile, "paging file");
    figure("free", memory.availPageFile, "available paging file");
    figure("total", memory.totalVirtual, "virtual memory");
    figure("free", memory.availVirtual, "available virtual memory");
    return lines;
}

void WriteLogLine(std::ostream& log, std::string_view text)
{
    log << text << "\r\n";
    log.flush();
}

std::string GetWindowsProductName(const ISystemFacts& facts)
{
    return facts.ProductName();
}

void LogOperatingSystem(std::ostream* log, const ISystemFacts& facts)
{
    if (log == nullptr) {
        return;
    }
    WriteLogLine(*log, "Operating System");
    *log << GetWindowsProductName(facts);
    // The product name above is still an open line: the leading space joins the version to it, and
    // WriteLogLine closes both.
    if (const auto version = facts.Version()) {
        char buffer[100];
        std::snprintf(buffer, sizeof buffer, " Version %d.%d (Build %d)", version->major, version->minor,
                      version->build);
        WriteLogLine(*log, buffer);
    }
}

void WriteLogHeader(std::ostream& log, const std::tm& start, std::string_view programPath, std::string_view versionText,
                    const ISystemFacts& facts)
{
    WriteLogLine(log, "Log Started " + FormatLogTime(start));
    WriteLogLine(log, "program exe path " + std::string(programPath));
    WriteLogLine(log, "Program Version " + FormatVersionNumber(versionText));
    LogOperatingSystem(&log, facts);
    for (const std::string& line : MemoryLines(facts.Memory())) {
        WriteLogLine(log, line);
    }
}

std::optional<DiagnosticLogPaths> LogPathsIn(std::string_view tempFolder)
{
    // FolderOf drops what follows the last separator, so the folder must be passed with its
    // closing one: "/tmp/" stays "/tmp/", but "/tmp" becomes "/".
    const std::string folder = FolderOf(tempFolder);
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::string product = config::kProductName;
    return DiagnosticLogPaths {folder + product + ".log", folder + product + "old.log"};
}

} // namespace velquist
