#include "SleeperCopy.h"
#include "platform/windows/CWinProgramCopies.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// The sleeper's window bears the title "Velquist test" and closes on WM_CLOSE.
constexpr const char* kSleeperTitle = "Velquist test";

// Only a copy of the very program file is asked, whatever the case of its path; a namesake elsewhere and a
// window under another title are left alone.
TEST(WinProgramCopiesTest, ClosesOnlyCopiesOfTheProgramFile)
{
    test::CTempDir dir;
    const std::string installed = dir / "installed";
    const std::string elsewhere = dir / "elsewhere";
    ::CreateDirectoryW(Widen(installed).c_str(), nullptr);
    ::CreateDirectoryW(Widen(elsewhere).c_str(), nullptr);
    const std::string program = installed + "\\Velquist.exe";

    CSleeperCopy namesake(elsewhere + "\\Velquist.exe", false, dir / "namesake.ready");
    CSleeperCopy copy(program, false, dir / "copy.ready");
    if (!namesake.HasWindow() || !copy.HasWindow()) {
        GTEST_SKIP() << "no window can be created here, so none can be asked to close";
    }

    EXPECT_EQ(CWinProgramCopies("Another title", program).CloseOtherCopies(), 0);
    EXPECT_FALSE(copy.ExitCode(200ms).has_value());

    // Windows' file names know no case.
    std::string spelled = program;
    for (char& c : spelled) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    EXPECT_EQ(CWinProgramCopies(kSleeperTitle, spelled).CloseOtherCopies(), 1);
    EXPECT_EQ(copy.ExitCode(5000ms), 0U) << "closed as its close box does";
    EXPECT_FALSE(namesake.ExitCode(200ms).has_value());
}

} // namespace
} // namespace velquist
