/*
 * Checks the Windows implementations against the running system: the facts read from the machine,
 * and the start-up log written to a folder on disk. The log tests gather log, clock and facts in a
 * StartupLogSources, call StartDiagnosticLog and judge it by its result and by the files it
 * leaves. The holder is reset before a log is read back or the next one is started.
 */
#include "diagnostics/StartupLog.h"
#include "platform/windows/CWinSystemFacts.h"
#include "platform/windows/DiagnosticLog.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/WinText.h"
#include "ports/IClock.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace velquist {
namespace {

TEST(WinSystemFactsTest, NameVersionAndMemoryOfTheRunningSystem)
{
    CWinSystemFacts facts;
    EXPECT_NE(facts.ProductName().find("Windows"), std::string::npos) << facts.ProductName();
    const auto version = facts.Version();
    ASSERT_TRUE(version.has_value());
    EXPECT_GE(version->major, 5);
    EXPECT_GT(version->build, 0);

    // The figures depend on the machine, so the test checks bounds instead of values. memoryLoad
    // is a percentage, hence at most 100.
    const MemoryStatus memory = facts.Memory();
    EXPECT_GT(memory.totalPhys, 0U);
    EXPECT_LE(memory.availPhys, memory.totalPhys);
    EXPECT_LE(memory.memoryLoad, 100U);
    EXPECT_GT(memory.totalVirtual, 0U);
}

// The start-up log in a temporary folder whose name is beyond the ANSI code page.
TEST(WinDiagnosticLogTest, WritesTheHeaderAndKeepsThePreviousLog)
{
    test::CTempDir dir;
    const std::string folder = dir / "T\xC3\xA9mp \xD0\x96\\";
    ASSERT_TRUE(::CreateDirectoryW(Widen(folder).c_str(), nullptr));
    CWinSystemFacts facts;
    CSystemClock clock;
    CWinStartupLog log;
    CLogHolder holder;
    const StartupLogSources sources {log, clock, facts, ProgramPath(), "1006"};

    ASSERT_NE(StartDiagnosticLog(folder, holder, sources), nullptr);
    holder.Reset();
    const std::string first = test::ReadFile(folder + "Velquist.log");
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(first.rfind("Log Started ", 0), 0U) << first;
    // The version is passed in as "1006" and expected in the log as "1.006".
    EXPECT_NE(first.find("Program Version 1.006\r\n"), std::string::npos);
    EXPECT_NE(first.find(ProgramPath()), std::string::npos);
    EXPECT_NE(first.find("Windows"), std::string::npos);

    ASSERT_NE(StartDiagnosticLog(folder, holder, sources), nullptr);
    holder.Reset();
    // The second start must have kept the first log under the other name, byte for byte.
    EXPECT_EQ(test::ReadFile(folder + "Velquistold.log"), first);
}

TEST(WinDiagnosticLogTest, AFolderThatCannotHoldTheLogIsNoFailure)
{
    test::CTempDir dir;
    CWinSystemFacts facts;
    CSystemClock clock;
    CWinStartupLog log;
    CLogHolder holder;
    // The folder "missing" is not created under dir, so the log has nowhere to go and the start
    // must answer with null.
    EXPECT_EQ(StartDiagnosticLog(dir / "missing\\", holder, {log, clock, facts, ProgramPath(), "1006"}), nullptr);
}

} // namespace
} // namespace velquist
