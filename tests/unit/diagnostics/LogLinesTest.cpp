/*
 * Checks the text of the log's opening lines: the start time, the program, the operating system
 * and the memory figures, and also where the log files lie. Times and system facts are handed in
 * by the tests, so the expected lines can be written out in full. The header tests compare text
 * with its CR LF ends, since these are part of the format.
 */
#include "diagnostics/LogLines.h"

#include "platform/fake/CFakeSystemFacts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velquist {
namespace {

std::tm LocalTime(int year, int month, int day, int hour, int minute, int second, int weekday)
{
    // The tm structure counts years from 1900 and months from 0, so June 2010 is stored as 110 and
    // 5.
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

TEST(LogLines, StartTimeInTheCLocaleLongForm)
{
    EXPECT_EQ(FormatLogTime(LocalTime(2010, 6, 14, 13, 45, 0, 1)), "Monday, June 14, 2010 13:45:00");
    EXPECT_EQ(FormatLogTime(LocalTime(2024, 1, 5, 0, 0, 7, 5)), "Friday, January 05, 2024 00:00:07");
    // The weekday is printed as given and not worked out from the date: December 31, 1999 was a
    // Friday, but 0 prints Sunday.
    EXPECT_EQ(FormatLogTime(LocalTime(1999, 12, 31, 23, 59, 59, 0)), "Sunday, December 31, 1999 23:59:59");
}

TEST(LogLines, MemoryFiguresAreKilobytesRightAlignedInSevenColumns)
{
    // Bytes are divided by 1024 and rounded down, so 2047 gives 1. Seven columns are a minimum
    // width: an eight-digit figure widens the line and is not cut.
    const struct {
        std::uint64_t bytes;
        const char* line;
    } cases[] = {
        {524ULL * 1024, "There are     524 total KB of physical memory."},
        {1023, "There are       0 total KB of physical memory."},
        {2047, "There are       1 total KB of physical memory."},
        {999999ULL * 1024 + 1023, "There are  999999 total KB of physical memory."},
        {1000000ULL * 1024, "There are 1000000 total KB of physical memory."},
        {10000000ULL * 1024, "There are 10000000 total KB of physical memory."},
        {(1ULL << 47), "There are 137438953472 total KB of physical memory."},
    };
    for (const auto& c : cases) {
        MemoryStatus memory;
        memory.totalPhys = c.bytes;
        // Index 2 is the total of physical memory, after the heading and the percentage.
        EXPECT_EQ(MemoryLines(memory).at(2), c.line) << c.bytes;
    }
}

class LogHeaderTest : public ::testing::Test {
protected:
    // Time, path and version are fixed, so m_facts alone makes the header differ between tests.
    std::string Header()
    {
        std::ostringstream log;
        WriteLogHeader(log, LocalTime(2010, 6, 14, 13, 45, 0, 1), "/opt/velquist/Velquist", "1006", m_facts);
        return log.str();
    }

    CFakeSystemFacts m_facts;
};

TEST_F(LogHeaderTest, ThirteenLinesWithCrLfEnds)
{
    m_facts.m_productName = "Debian GNU/Linux 12 (bookworm)";
    m_facts.m_version = OsVersionNumbers {6, 1, 76};
    // The order is the percentage in use, then total and free bytes of physical memory, paging
    // file and virtual memory. 8 << 30 bytes print as 8388608 KB, and the last figure is 300 MB,
    // or 307200 KB, below its total.
    m_facts.m_memory = {37, 8ULL << 30, 5ULL << 30, 1ULL << 30, 1ULL << 30, 1ULL << 47, (1ULL << 47) - (300ULL << 20)};
    EXPECT_EQ(Header(),
              "Log Started Monday, June 14, 2010 13:45:00\r\n"
              "program exe path /opt/velquist/Velquist\r\n"
              "Program Version 1.006\r\n"
              "Operating System\r\n"
              "Debian GNU/Linux 12 (bookworm) Version 6.1 (Build 76)\r\n"
              "Memory statistics\r\n"
              "37 percent of memory is in use.\r\n"
              "There are 8388608 total KB of physical memory.\r\n"
              "There are 5242880 free KB of available physical memory.\r\n"
              "There are 1048576 total KB of paging file.\r\n"
              "There are 1048576 free KB of available paging file.\r\n"
              "There are 137438953472 total KB of virtual memory.\r\n"
              "There are 137438646272 free KB of available virtual memory.\r\n");
}

TEST_F(LogHeaderTest, UnreadableProductNameLeavesTheVersionAtTheLineStart)
{
    // The blank before "Version" belongs to the version part, so it stays when the name is empty.
    m_facts.m_productName.clear();
    EXPECT_NE(Header().find("Operating System\r\n Version 6.1 (Build 0)\r\nMemory statistics\r\n"), std::string::npos);
}

TEST_F(LogHeaderTest, FailedVersionQueryRunsTheProductNameIntoTheMemoryHeading)
{
    // The line end is written with the version, so without one the next heading follows the name
    // directly.
    m_facts.m_version.reset();
    EXPECT_NE(Header().find("Operating System\r\nDebian GNU/Linux 12 (bookworm)Memory statistics\r\n"),
              std::string::npos);
}

TEST(LogLines, OperatingSystemLinesNeedAStream)
{
    CFakeSystemFacts facts;
    LogOperatingSystem(nullptr, facts); // nothing to write to, and nothing happens
    std::ostringstream log;
    LogOperatingSystem(&log, facts);
    EXPECT_EQ(log.str(), "Operating System\r\nDebian GNU/Linux 12 (bookworm) Version 6.1 (Build 0)\r\n");
}

TEST(LogLines, PathsLieInTheFolderPartOfTheTemporaryFolder)
{
    const auto paths = LogPathsIn("/run/user/1000/velquist/");
    // Stops the test here, as the checks below dereference the result.
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->current, "/run/user/1000/velquist/Velquist.log");
    EXPECT_EQ(paths->old, "/run/user/1000/velquist/Velquistold.log");
    // The folder part ends at the last slash, so "velquist-1000" is dropped.
    EXPECT_EQ(LogPathsIn("/tmp/velquist-1000")->current, "/tmp/Velquist.log"); // no closing slash: a file name
    EXPECT_FALSE(LogPathsIn("")); // never the current directory
}

} // namespace
} // namespace velquist
