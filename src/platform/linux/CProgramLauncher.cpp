/*
 * Starts a program detached from this process and, if asked, watches its first moments. Both
 * public methods go through Spawn; StartAndWatch then polls a pidfd and reads the exit status only
 * when the child ended within the watch time. A child still going at the deadline is left alone.
 */
#include "CProgramLauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): not declared by every libc header

namespace velquist {

namespace {

// Spawns program (a full path) with no arguments; its id, or -1.
pid_t Spawn(const std::string& program, const std::string& workingFolder)
{
    // posix_spawn does not search PATH, so a relative name would depend on the current folder.
    if (program.empty() || program.front() != '/') {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The last two flags make the mask and the default set below count; without them the child
    // would inherit this process's blocked and ignored signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    // Returns the error number itself, not through errno.
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

} // namespace

bool CProgramLauncher::Start(const std::string& program, const std::string& workingFolder)
{
    return Spawn(program, workingFolder) > 0;
}

CProgramLauncher::WatchOutcome CProgramLauncher::StartAndWatch(const std::string& program,
                                                               const std::string& workingFolder,
                                                               std::chrono::milliseconds watch)
{
    const pid_t pid = Spawn(program, workingFolder);
    if (pid <= 0) {
        return WatchOutcome::Failed;
    }
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // The child has already started; only watching it is impossible, so this is not a failed
    // start.
    if (pidfd < 0) {
        return WatchOutcome::Running;
    }
    const auto deadline = std::chrono::steady_clock::now() + watch;
    int ready = 0;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd {pidfd, POLLIN, 0};
        ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready >= 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pidfd);
    if (ready <= 0) {
        return WatchOutcome::Running; // it goes on by itself once this process has ended
    }
    int status = 0;
    // Does not wait long: a readable pidfd means the child has ended. The call also reaps it.
    if (::waitpid(pid, &status, 0) != pid) {
        return WatchOutcome::Failed;
    }
    // Exit code 0 alone is a success; code 3 or death by a signal gives Failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? WatchOutcome::ExitedOk : WatchOutcome::Failed;
}

} // namespace velquist
