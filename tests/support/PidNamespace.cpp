/*
 * Keeps a separate process namespace alive for a test by running "sleep infinity" under unshare,
 * and finds its processes through the outer /proc. The constructor waits until that sleep is in
 * place and stores its id in m_initPid. Command builds nsenter command lines that join the
 * namespace through this id, and ProcessesOf compares other processes with it. Ok must therefore
 * be true before Command is of use.
 */
#include "PidNamespace.h"

#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <unistd.h>

namespace velquist::test {

namespace {

// The namespace's first process: the child that unshare forked.
pid_t ChildOf(pid_t parent)
{
    // The kernel lists the ids of the children separated by blanks, and the first one is taken. A
    // missing or still empty list gives -1.
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

// Empty when the process is gone or its link may not be read. readlink adds no closing null, so
// the text is cut by the returned length.
std::string ExecutableOf(pid_t pid)
{
    char target[PATH_MAX + 1] = {};
    const ssize_t length = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, PATH_MAX);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The namespace of a process, as a comparable link text.
std::string PidNamespaceOf(pid_t pid)
{
    char target[64] = {};
    const ssize_t length = ::readlink(("/proc/" + std::to_string(pid) + "/ns/pid").c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

CPidNamespace::CPidNamespace()
{
    // Root makes the namespaces directly; anyone else through a user namespace of their own.
    m_userNamespace = ::geteuid() != 0;
    CChildProcess::Options options;
    // unshare itself stays outside the new process namespace; the child made by --fork is the
    // first process in it. --mount-proc gives it a matching /proc, and --kill-child makes it end
    // with unshare.
    options.args = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
    if (m_userNamespace) {
        // Inserted right behind the program name, so that the options still belong to unshare.
        options.args.insert(options.args.begin() + 1, {"--user", "--map-root-user"});
    }
    options.args.insert(options.args.end(), {"sleep", "infinity"});
    m_unshare = std::make_unique<CChildProcess>(options);
    WaitFor(
        [this] {
            // The child exists before its setup is finished and at first still runs the unshare
            // program. Once its executable is sleep, /proc has been mounted and the namespace can
            // be used.
            const pid_t child = ChildOf(m_unshare->Pid());
            if (child > 0 && PidNamespaceOf(child) != PidNamespaceOf(::getpid())
                && ExecutableOf(child).ends_with("/sleep")) {
                m_initPid = child;
            }
            // If unshare gives up, for instance where user namespaces are forbidden, the wait ends
            // at once and m_initPid stays -1.
            return m_initPid > 0 || !m_unshare->Running();
        },
        std::chrono::seconds(10));
}

CPidNamespace::~CPidNamespace()
{
    m_unshare.reset(); // unshare's end kills the namespace's first process, and with it every other
}

std::vector<std::string> CPidNamespace::Command(const std::vector<std::string>& args) const
{
    // The mount namespace is joined as well, since the new /proc is visible only there.
    std::vector<std::string> command = {"nsenter", "--target", std::to_string(m_initPid), "--pid", "--mount"};
    if (m_userNamespace) {
        command.insert(command.end(), {"--user", "--preserve-credentials"});
    }
    // Ends nsenter's own options, so dashes in args reach the program to be run.
    command.push_back("--");
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

std::vector<pid_t> CPidNamespace::ProcessesOf(const std::string& path) const
{
    std::vector<pid_t> found;
    // Without a first process the link cannot be read, ns is empty and the result is an empty
    // list.
    const std::string ns = PidNamespaceOf(m_initPid);
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr || ns.empty()) {
        if (proc != nullptr) {
            ::closedir(proc);
        }
        return found;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        // Only names that are numbers throughout are processes: "self" stops the conversion at its
        // first character and is skipped.
        const long pid = std::strtol(entry->d_name, &end, 10);
        // A process that ends during the scan yields an empty link, which cannot equal ns.
        if (end != entry->d_name && *end == '\0' && PidNamespaceOf(static_cast<pid_t>(pid)) == ns
            && ExecutableOf(static_cast<pid_t>(pid)) == path) {
            found.push_back(static_cast<pid_t>(pid));
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace velquist::test
