/*
 * Starts the diagnostic log in a temporary folder and compares the files left there. Each start
 * stands for one run of the program: it keeps an existing Velquist.log as Velquistold.log, writes
 * a header to a new one and returns the stream that the holder keeps. The product name in the fake
 * system facts tells the runs apart. The later tests put links, a fifo or an unusable folder in
 * the way and expect a null result or files left unharmed.
 */
#include "platform/linux/DiagnosticLog.h"

#include "diagnostics/StartupLog.h"
#include "platform/fake/CFakeSystemFacts.h"
#include "platform/linux/FileSystem.h"
#include "ports/IClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist {
namespace {

namespace fs = std::filesystem;

// Puts a backslash before each character that has a meaning in a regex, as the program path may
// hold some: /a.b becomes /a\.b.
std::string RegexEscaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    std::ostream* Start() { return StartIn(m_dir.Path() + "/"); }
    std::ostream* StartIn(const std::string& folder)
    {
        m_holder.Reset();
        return StartDiagnosticLog(folder, m_holder, {m_log, m_clock, m_facts, ProgramPath(), "1006"});
    }
    std::string Current() const { return m_dir / "Velquist.log"; }
    std::string Old() const { return m_dir / "Velquistold.log"; }

    test::CTempDir m_dir;
    CFakeSystemFacts m_facts;
    CSystemClock m_clock;
    CLinuxStartupLog m_log;
    CLogHolder m_holder;
};

TEST_F(DiagnosticLogTest, FirstRunWritesTheHeaderAndNoOldLog)
{
    m_facts.m_productName = "First run";
    std::ostream* log = Start();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log, m_holder.Stream());
    EXPECT_FALSE(fs::exists(Old()));

    const std::string text = test::ReadFile(Current());
    // regex_match has to fit the whole file, so a line too many or a line end without its \r
    // fails; the fake facts supply the zeros, and 1006 appears as 1.006.
    const std::regex header("Log Started [A-Z][a-z]+day, [A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d:\\d\\d\r\n"
                            "program exe path "
                            + RegexEscaped(ProgramPath())
                            + "\r\n"
                              "Program Version 1\\.006\r\n"
                              "Operating System\r\n"
                              "First run Version 6\\.1 \\(Build 0\\)\r\n"
                              "Memory statistics\r\n"
                              "0 percent of memory is in use\\.\r\n"
                              "(There are       0 [a-z]+ KB of [a-z ]+\\.\r\n){6}");
    EXPECT_TRUE(std::regex_match(text, header)) << text;
    EXPECT_EQ(fs::status(Current()).permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(DiagnosticLogTest, SecondRunKeepsTheFirstAsTheOldLog)
{
    m_facts.m_productName = "First run";
    ASSERT_NE(Start(), nullptr);
    const std::string first = test::ReadFile(Current());
    m_facts.m_productName = "Second run";
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(test::ReadFile(Old()), first);
    const std::string second = test::ReadFile(Current());
    EXPECT_NE(second.find("Second run Version"), std::string::npos);
    EXPECT_EQ(second.find("First run"), std::string::npos);
}

TEST_F(DiagnosticLogTest, HandDeletedCurrentLogLeavesTheOldLogAlone)
{
    test::WriteFile(Old(), "old log of an earlier run\r\n");
    ASSERT_NE(Start(), nullptr);
    // Both starts thus find no current log, and neither may replace or remove the old one.
    ASSERT_TRUE(fs::remove(Current()));
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(test::ReadFile(Old()), "old log of an earlier run\r\n");
    EXPECT_TRUE(fs::exists(Current()));
}

TEST_F(DiagnosticLogTest, PlantedLinksAreNotFollowed)
{
    const test::CTempDir elsewhere;
    const std::string victim = elsewhere / "victim";
    const std::string secret = elsewhere / "secret";
    test::WriteFile(victim, "precious\n");
    test::WriteFile(secret, "secret\n");

    // A link at the current log's name: neither written through nor copied from.
    fs::create_symlink(victim, Current());
    EXPECT_EQ(Start(), nullptr);
    // The holder still has a stream after the refusal, but in the failed state, so whatever is
    // written to it is dropped.
    EXPECT_TRUE(m_holder.Stream() != nullptr && m_holder.Stream()->fail());
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Old())));

    // A link at the old log's name: the rotation does not write through it, the new log is still written.
    fs::remove(Current());
    // Gives the rotation something to keep; without a current log the link at the old name would
    // not be put to the test.
    test::WriteFile(Current(), "previous run\r\n");
    fs::create_symlink(victim, Old());
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(test::ReadFile(victim), "precious\n");
    EXPECT_NE(test::ReadFile(Current()).find("Log Started"), std::string::npos);
}

TEST_F(DiagnosticLogTest, AFifoAtTheLogsNameIsRefusedWithoutBlocking)
{
    // Opening a fifo for writing normally blocks until somebody reads, so a plain open would hang
    // here.
    ASSERT_EQ(::mkfifo(Current().c_str(), 0600), 0);
    EXPECT_EQ(Start(), nullptr);
}

TEST_F(DiagnosticLogTest, UnusableFolderChangesNothing)
{
    EXPECT_EQ(StartIn(m_dir / "missing/"), nullptr);
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_EQ(StartIn(""), nullptr);
    // An empty folder must not turn into a path relative to the working directory.
    EXPECT_FALSE(fs::exists("Velquist.log"));
    if (::geteuid() != 0) { // root writes through any permission bits
        // Without write permission no file can be made in the folder; it is given back afterwards
        // so that the folder can be cleaned up.
        fs::permissions(m_dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Start(), nullptr);
        fs::permissions(m_dir.Path(), fs::perms::owner_all);
    }
}

} // namespace
} // namespace velquist
