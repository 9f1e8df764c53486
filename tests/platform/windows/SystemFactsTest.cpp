#include "platform/windows/CWinSystemFacts.h"
#include "platform/windows/DiagnosticLog.h"
#include "platform/windows/FileSystem.h"
#include "platform/windows/VersionResource.h"
#include "platform/windows/WinText.h"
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

    const MemoryStatus memory = facts.Memory();
    EXPECT_GT(memory.totalPhys, 0U);
    EXPECT_LE(memory.availPhys, memory.totalPhys);
    EXPECT_LE(memory.memoryLoad, 100U);
    EXPECT_GT(memory.totalVirtual, 0U);
}

TEST(WinVersionResourceTest, FileVersionOfAResourceOrTheBuildsOwn)
{
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const auto kernel = ReadFileVersion(Narrow(system) + "\\kernel32.dll");
    ASSERT_TRUE(kernel.has_value());
    EXPECT_GE(kernel->major, 5U);

    test::CTempDir dir;
    test::WriteFile(dir / "plain.exe", "MZ no resources here");
    EXPECT_FALSE(ReadFileVersion(dir / "plain.exe").has_value());
    EXPECT_FALSE(ReadFileVersion(dir / "missing.exe").has_value());

    // The test program carries no version resource: the fields compiled into the build give the text.
    std::string compiledIn;
    GetProgramVersionText(compiledIn);
    EXPECT_EQ(ProgramVersionText(), compiledIn);
}

// The start-up log in a temporary folder whose name is beyond the ANSI code page.
TEST(WinDiagnosticLogTest, WritesTheHeaderAndKeepsThePreviousLog)
{
    test::CTempDir dir;
    const std::string folder = dir / "T\xC3\xA9mp \xD0\x96\\";
    ASSERT_TRUE(::CreateDirectoryW(Widen(folder).c_str(), nullptr));
    CWinFileSystem files;
    CWinSystemFacts facts;
    CWinStartupLog log(files, facts);

    ASSERT_NE(log.StartDiagnosticLog(folder), nullptr);
    g_logHolder.Reset();
    const std::string first = test::ReadFile(folder + "Velquist.log");
    EXPECT_EQ(first.rfind("Log Started ", 0), 0U) << first;
    EXPECT_NE(first.find("Program Version "), std::string::npos);
    EXPECT_NE(first.find(ProgramPath()), std::string::npos);
    EXPECT_NE(first.find("Windows"), std::string::npos);

    ASSERT_NE(log.StartDiagnosticLog(folder), nullptr);
    g_logHolder.Reset();
    EXPECT_EQ(test::ReadFile(folder + "Velquistold.log"), first);
}

TEST(WinDiagnosticLogTest, AFolderThatCannotHoldTheLogIsNoFailure)
{
    test::CTempDir dir;
    CWinFileSystem files;
    CWinSystemFacts facts;
    EXPECT_EQ(CWinStartupLog(files, facts).StartDiagnosticLog(dir / "missing\\"), nullptr);
    g_logHolder.Reset();
}

} // namespace
} // namespace velquist
