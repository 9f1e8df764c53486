/*
 * Finds the calling user's other processes through /proc and asks running copies of a given
 * program to quit. TerminateOtherCopies walks the snapshot from ListOwnUserProcesses, keeps the
 * entries whose executable RunsProgram matches, and spares those the caller's test reports as in
 * updater mode; the names and arguments gathered serve that test alone. Processes can exit at any
 * moment, so a failed look at an executable skips the process instead of ending the walk.
 */
#include "ProcessList.h"

#include "settings/Profile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velquist {

std::vector<ProcessEntry> ListOwnUserProcesses()
{
    std::vector<ProcessEntry> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return processes;
    }
    const pid_t self = ::getpid();
    const uid_t uid = ::getuid();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const std::string dir = "/proc/" + name;
        struct stat info { };
        if (::stat(dir.c_str(), &info) != 0 || info.st_uid != uid) {
            continue;
        }
        ProcessEntry process;
        process.pid = static_cast<pid_t>(std::stol(name));
        if (process.pid == self) {
            continue;
        }
        char target[PATH_MAX + 1] = {};
        const ssize_t length = ::readlink((dir + "/exe").c_str(), target, PATH_MAX);
        if (length <= 0) {
            continue; // gone, or not ours to inspect
        }
        std::string exe(target, static_cast<std::size_t>(length));
        const std::string deleted = " (deleted)";
        // The kernel appends this suffix once the program file is unlinked. Cutting it keeps the
        // base name usable for a copy whose file was replaced: "/opt/app/tool (deleted)" yields
        // "tool".
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        process.exeName = exe.substr(exe.find_last_of('/') + 1);
        std::ifstream cmdline(dir + "/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        // Each argument ends with a NUL, so the bytes "a", NUL, NUL, "b", NUL give "a", "" and
        // "b". Empty arguments are kept, and the final NUL adds no extra one.
        for (std::size_t at = 0; at < raw.size();) {
            const std::size_t end = raw.find('\0', at);
            process.args.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? raw.size() : end + 1;
        }
        processes.push_back(std::move(process));
    }
    ::closedir(proc);
    return processes;
}

bool RunsProgram(pid_t pid, const std::string& programPath)
{
    if (programPath.empty() || programPath.front() != '/') {
        return false;
    }
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat running { };
    struct stat installed { };
    if (::stat(exe.c_str(), &running) != 0) {
        return false; // gone, a kernel thread, or not ours to inspect
    }
    // stat follows the /proc link to the inode being executed, even an unlinked one. A new file
    // installed at the same path has another inode, so that case falls through to the link text
    // below.
    if (::stat(programPath.c_str(), &installed) == 0 && running.st_dev == installed.st_dev
        && running.st_ino == installed.st_ino) {
        return true;
    }
    // The file it runs is no longer at that path: the link still names where it was.
    char target[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink(exe.c_str(), target, PATH_MAX);
    return length > 0 && std::string(target, static_cast<std::size_t>(length)) == programPath + " (deleted)";
}

int TerminateOtherCopies(const std::string& programPath, const UpdaterModeTest& inUpdaterMode)
{
    int signalled = 0;
    for (const ProcessEntry& process : ListOwnUserProcesses()) {
        // A copy in updater mode has no window that bears the title.
        if (!RunsProgram(process.pid, programPath)
            || inUpdaterMode(ApplicationNameFromPath(process.exeName), process.args)) {
            continue;
        }
        // Held by a pidfd and looked at again, so the signal cannot reach a process that took over the id.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
        // Without a pidfd there is no fallback to a plain kill by id: the process is skipped and
        // not counted.
        if (pidfd < 0) {
            continue;
        }
        if (RunsProgram(process.pid, programPath)
            && ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0) {
            ++signalled;
        }
        ::close(pidfd);
    }
    return signalled;
}

} // namespace velquist
