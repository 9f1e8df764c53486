/*
 * Starts three copies of tail from two folders and pins down which of them TerminateOtherCopies
 * signals. The test waits until ListOwnUserProcesses shows the three, then calls once with a bare
 * name and once with a full path. A callback around ProcessInUpdaterMode records who was asked
 * about, so both the candidates and the survivors are checked.
 */
#include "platform/linux/ProcessList.h"

#include "app/RunMode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace velquist {
namespace {

// Only the very program file counts: a program of the same name in another folder is not a copy.
TEST(ProcessListTest, OtherCopiesAreAskedToCloseButNotOneInUpdaterModeOrElsewhere)
{
    test::CTempDir dir;
    test::CTempDir elsewhere;
    const std::string program = dir / "VelquistCopyTest";
    const std::string sameName = elsewhere / "VelquistCopyTest";
    for (const std::string& path : {program, sameName}) {
        std::filesystem::copy_file("/usr/bin/tail", path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    test::CChildProcess normal({{program, "-f", "/dev/null"}, {}, "/dev/null", "/dev/null", {}, true});
    // After "--" tail takes "-download" as a file name; it reports that file as missing and goes
    // on following /dev/null, so the process stays alive with the updater's argument.
    test::CChildProcess updater(
        {{program, "-f", "--", "/dev/null", "-download"}, {}, "/dev/null", "/dev/null", {}, true});
    test::CChildProcess otherFolder({{sameName, "-f", "/dev/null"}, {}, "/dev/null", "/dev/null", {}, true});
    ASSERT_TRUE(test::WaitFor(
        [&] {
            int copies = 0;
            for (const auto& process : ListOwnUserProcesses()) {
                copies += process.exeName == "VelquistCopyTest" ? 1 : 0;
            }
            return copies == 3;
        },
        std::chrono::milliseconds(5000)));

    // The copies' names and arguments go to the run-mode decision.
    std::vector<std::string> asked;
    const UpdaterModeTest inUpdaterMode = [&asked](const std::string& name, const std::vector<std::string>& argv) {
        asked.push_back(name);
        return ProcessInUpdaterMode(name, argv);
    };
    EXPECT_EQ(TerminateOtherCopies("VelquistCopyTest", inUpdaterMode), 0) << "a bare name is no program file";
    EXPECT_EQ(TerminateOtherCopies(program, inUpdaterMode), 1);
    // Two entries: normal and updater reached the callback. The copy in the other folder was
    // dropped before it, and the bare-name call asked about nobody.
    EXPECT_EQ(asked, (std::vector<std::string> {"VelquistCopyTest", "VelquistCopyTest"}));
    const auto status = normal.Wait(std::chrono::milliseconds(5000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_TRUE(updater.Running());
    EXPECT_TRUE(otherFolder.Running());
}

} // namespace
} // namespace velquist
