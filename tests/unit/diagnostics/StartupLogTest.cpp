/*
 * Runs the start of the diagnostic log against fake files, a fake clock and fake system facts. A
 * start moves the previous log's text to the old name, opens the current log, writes the header
 * and leaves the stream in the holder. The fixture keeps files and holder between calls, so a
 * second Start in one test acts as the program's next run.
 */
#include "diagnostics/StartupLog.h"

#include "platform/fake/CFakeClock.h"
#include "platform/fake/CFakeStartupLog.h"
#include "platform/fake/CFakeSystemFacts.h"

#include <gtest/gtest.h>

namespace velquist {
namespace {

class StartupLogTest : public ::testing::Test {
protected:
    std::ostream* Start(const std::string& folder = "/run/user/1000/velquist/")
    {
        return StartDiagnosticLog(folder, m_holder, {m_files, m_clock, m_facts, "/opt/velquist/Velquist", "1006"});
    }
    const std::string m_current = "/run/user/1000/velquist/Velquist.log";
    const std::string m_old = "/run/user/1000/velquist/Velquistold.log";

    CFakeStartupLog m_files;
    CFakeClock m_clock {1276516800}; // Monday, June 14, 2010 12:00:00 UTC
    CFakeSystemFacts m_facts;
    CLogHolder m_holder;
};

// The header tells the injected clock's moment, the program given and its version.
TEST_F(StartupLogTest, TheHeaderIsWrittenFromTheClockAndTheGivenVersion)
{
    std::ostream* log = Start();
    ASSERT_NE(log, nullptr);
    // The returned pointer is a view of the holder's stream, not a second stream to be released.
    EXPECT_EQ(log, m_holder.Stream());
    const std::string& text = m_files.m_files.at(m_current);
    // Searching backwards from position 0 can match just at the very start, so this is a prefix
    // check.
    EXPECT_EQ(text.rfind("Log Started ", 0), 0U) << text;
    EXPECT_NE(text.find(", 2010 "), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nprogram exe path /opt/velquist/Velquist\r\nProgram Version 1.006\r\nOperating System\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(m_files.m_files.count(m_old), 0U) << "a first run has no old log";
}

// The previous log becomes the old one; a name the platform refuses is neither read nor written through.
TEST_F(StartupLogTest, ThePreviousLogIsKeptAndRefusedNamesAreLeftAlone)
{
    ASSERT_NE(Start(), nullptr);
    const std::string first = m_files.m_files.at(m_current);
    // A day later the header has another date, which makes the two logs differ.
    m_clock.Advance(24 * 60 * 60);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(m_files.m_files.at(m_old), first);
    EXPECT_NE(m_files.m_files.at(m_current), first);

    m_files.m_refused.insert(m_current);
    // The caller gets null, but the holder keeps a stream in the failed state, which ignores what
    // is written to it.
    EXPECT_EQ(Start(), nullptr);
    ASSERT_NE(m_holder.Stream(), nullptr);
    EXPECT_TRUE(m_holder.Stream()->fail());
    // A copy made before the refusal was noticed would have put the second day's log here.
    EXPECT_EQ(m_files.m_files.at(m_old), first) << "the refused current log is not copied";

    EXPECT_EQ(Start("Velquist.log"), nullptr) << "no folder part: nothing is opened";
}

} // namespace
} // namespace velquist
