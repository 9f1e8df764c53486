/*
 * Runs three real tail processes, two of them under a copied program name, and calls
 * TerminateOtherCopies once to see which are ended. The copy with -download among its arguments
 * and the process with another name must survive.
 */
#include "platform/linux/ProcessList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace velquist {
namespace {

TEST(ProcessListTest, OtherCopiesAreAskedToCloseButNotOneInUpdaterMode)
{
    test::CTempDir dir;
    const std::string program = dir / "VelquistCopyTest";
    std::filesystem::copy_file("/usr/bin/tail", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    test::CChildProcess normal({{program, "-f", "/dev/null"}, {}, "/dev/null", "/dev/null", {}, true});
    // The -- makes tail take -download as a file name instead of an option, so the process goes on
    // following /dev/null.
    test::CChildProcess updater(
        {{program, "-f", "--", "/dev/null", "-download"}, {}, "/dev/null", "/dev/null", {}, true});
    test::CChildProcess otherName({{"tail", "-f", "/dev/null"}, {}, "/dev/null", "/dev/null", {}, true});
    ASSERT_TRUE(test::WaitFor(
        [&] {
            int copies = 0;
            for (const auto& process : ListOwnUserProcesses()) {
                copies += process.exeName == "VelquistCopyTest" ? 1 : 0;
            }
            return copies == 2;
        },
        std::chrono::milliseconds(5000)));

    EXPECT_EQ(TerminateOtherCopies("VelquistCopyTest"), 1);
    const auto status = normal.Wait(std::chrono::milliseconds(5000));
    ASSERT_TRUE(status);
    // Death by SIGTERM shows that the copy was asked to end, not killed outright with SIGKILL.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_TRUE(updater.Running());
    EXPECT_TRUE(otherName.Running());
}

} // namespace
} // namespace velquist
