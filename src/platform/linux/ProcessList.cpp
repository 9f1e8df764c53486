#include "ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <sys/stat.h>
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
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0) {
            exe.resize(exe.size() - deleted.size());
        }
        process.exeName = exe.substr(exe.find_last_of('/') + 1);
        std::ifstream cmdline(dir + "/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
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

int TerminateOtherCopies(const std::string& programName)
{
    int signalled = 0;
    for (const ProcessEntry& process : ListOwnUserProcesses()) {
        if (process.exeName != programName) {
            continue;
        }
        // A copy in updater mode has no window that bears the title.
        const bool updater
            = std::any_of(process.args.begin() + (process.args.empty() ? 0 : 1), process.args.end(),
                          [](const std::string& arg) { return arg.find("-download") != std::string::npos; });
        if (!updater && ::kill(process.pid, SIGTERM) == 0) {
            ++signalled;
        }
    }
    return signalled;
}

} // namespace velquist
