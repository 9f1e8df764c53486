/*
 * Finds another running copy of the program by walking /proc and, on request, ends it.
 * FindProcessByName does the search: it filters the numeric entries through IsRunningCopy and pins
 * the match with a pidfd, which its two callers here close. Closing a copy sends SIGTERM, waits on
 * the pidfd for the end, and turns to SIGKILL only if that did not work.
 */
#include "CProcessFinder.h"

#include "ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace velquist {

namespace {

int PidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool PidfdSignal(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// True once the process behind pidfd has ended, waiting at most timeout.
bool WaitEnded(int pidfd, std::chrono::milliseconds timeout)
{
    // One fixed deadline, so a signal that interrupts poll does not restart the wait: interrupted
    // after 3000 of 5000 ms, the next round waits 2000.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd {pidfd, POLLIN, 0};
        // Clamped at 0 because a negative timeout would make poll wait without limit.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The real user id from /proc/<pid>/status; -1 when it cannot be read.
long long RealUid(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0) {
        return -1;
    }
    buffer[got] = '\0';
    // The leading newline ties the match to the start of a line. The 5 characters of the pattern
    // are skipped, and strtoll stops after the first number, the real id: "Uid: 1000 1001" gives
    // 1000.
    const char* line = std::strstr(buffer, "\nUid:");
    if (line == nullptr) {
        return -1;
    }
    char* end = nullptr;
    const long long uid = std::strtoll(line + 5, &end, 10);
    return end == line + 5 ? -1 : uid;
}

} // namespace

CProcessFinder::CProcessFinder(std::function<std::string()> programPath, std::chrono::milliseconds closeTimeout)
    : m_programPath(std::move(programPath)), m_closeTimeout(closeTimeout)
{
}

bool CProcessFinder::IsRunningCopy(pid_t pid) const
{
    // An unreadable status gives -1, which equals no user id, so such a process is not taken for a
    // copy.
    if (pid == ::getpid() || RealUid(pid) != static_cast<long long>(::getuid())) {
        return false;
    }
    return RunsProgram(pid, m_programPath());
}

int CProcessFinder::FindProcessByName(pid_t& processId) const
{
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return -1;
    }
    int found = -1;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // The end checks drop names that are not wholly a number, such as "self".
        if (end == entry->d_name || *end != '\0' || pid <= 0 || !IsRunningCopy(static_cast<pid_t>(pid))) {
            continue;
        }
        const int pidfd = PidfdOpen(static_cast<pid_t>(pid));
        if (pidfd < 0) {
            continue;
        }
        // The id may have passed to another process between the look and the open: look again.
        if (!IsRunningCopy(static_cast<pid_t>(pid))) {
            ::close(pidfd);
            continue;
        }
        processId = static_cast<pid_t>(pid);
        found = pidfd;
        break;
    }
    ::closedir(proc);
    return found;
}

bool CProcessFinder::FindRunningCopy()
{
    pid_t pid = 0;
    const int pidfd = FindProcessByName(pid);
    if (pidfd < 0) {
        return false;
    }
    ::close(pidfd);
    return true;
}

bool CProcessFinder::CloseRunningCopy()
{
    pid_t pid = 0;
    const int pidfd = FindProcessByName(pid);
    if (pidfd < 0) {
        return false;
    }
    // ESRCH: it ended before the signal came.
    bool ended = PidfdSignal(pidfd, SIGTERM) ? WaitEnded(pidfd, m_closeTimeout) : errno == ESRCH;
    if (!ended) {
        ended = PidfdSignal(pidfd, SIGKILL) ? WaitEnded(pidfd, std::chrono::milliseconds(2000)) : errno == ESRCH;
    }
    ::close(pidfd);
    return ended;
}

} // namespace velquist
