/*
 * Checks that helper processes end when the test program that started them is killed. A forked
 * child plays the test program, marks its environment and starts two helpers, then tells the
 * parent through a pipe. The parent finds the helpers by the mark in /proc, kills the child with
 * SIGKILL, which lets no destructor run, and waits until no marked process is left.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velquist {
namespace {

// The processes (not zombies) whose environment holds marker.
std::vector<pid_t> ProcessesMarked(const std::string& marker)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        // Entries of /proc that are not processes, such as meminfo, give 0 here and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        const std::string base = std::string("/proc/") + entry->d_name;
        const std::string stat = test::ReadFile(base + "/stat");
        // The program name stands in parentheses and may itself hold a ')', so the last one is
        // taken; the state letter follows after one blank, as in "12 (a) b) S".
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z') {
            continue;
        }
        if (test::ReadFile(base + "/environ").find(marker) != std::string::npos) {
            found.push_back(pid);
        }
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return found;
}

// A stand-in for a test program: it starts a private bus and a plain child, reports, and waits to be killed.
TEST(ChildProcess, HelpersDieWithAKilledTest)
{
    const std::string marker = "VELQUIST_TEST_MARK=" + std::to_string(::getpid()) + "-orphans";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t testLike = ::fork();
    ASSERT_GE(testLike, 0);
    if (testLike == 0) {
        ::close(ready[0]);
        ::setenv("VELQUIST_TEST_MARK", marker.substr(marker.find('=') + 1).c_str(), 1);
        test::CDbusDaemon bus("session");
        test::CChildProcess sleeper({{"sleep", "300"}, {}, "", "", {}, true});
        const char ok = bus.Ok() ? 1 : 0;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocks until the child has tried to start both helpers, so that they can be counted below.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 1);
    // The forked child is not counted: /proc shows the environment a process was started with, and
    // setenv came later.
    EXPECT_EQ(ProcessesMarked(marker).size(), 2U); // dbus-daemon and sleep, which inherited the mark

    ::kill(testLike, SIGKILL);
    ::waitpid(testLike, nullptr, 0);
    EXPECT_TRUE(test::WaitFor([&] { return ProcessesMarked(marker).empty(); }, std::chrono::seconds(10)))
        << ProcessesMarked(marker).size() << " helpers outlived the killed test";
}

} // namespace
} // namespace velquist
