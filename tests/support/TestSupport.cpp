/*
 * Starts, watches and stops the helper processes that tests rely on, and wraps small shell and
 * port queries. CChildProcess prepares everything before fork, reports a failed start as an
 * exception, and records the exit status once the child is reaped. CXvfb and CDbusDaemon build on
 * it: each passes the write end of a pipe to its server by number and waits for one line naming
 * the display or address. If no such line comes, that string stays empty and Ok() is false.
 */
#include "TestSupport.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velquist::test {

CChildProcess::CChildProcess(const Options& options)
{
    // The child gets a copy of this process's environment with the requested changes laid over it,
    // so the environment of the test itself stays as it was.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    // All strings are in place before pointers to them are taken, because a growing vector would
    // move them and leave the pointers dangling.
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = options.args;
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The program's path is looked up here: between fork and exec the child does only what is safe there.
    std::string program = args.at(0);
    // The search uses the PATH the child will have, including changes from options.env. An empty
    // entry means the current folder, and a name found nowhere stays as it is, so execve reports
    // the error.
    if (program.find('/') == std::string::npos) {
        const auto path = env.find("PATH");
        std::stringstream dirs(path != env.end() ? path->second : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
        }
    }
    int stdinPipe[2] = {-1, -1};
    if (!options.stdinText.empty() && ::pipe2(stdinPipe, O_CLOEXEC) != 0) {
        stdinPipe[0] = stdinPipe[1] = -1;
    }
    // Both ends close on exec. A successful start therefore shows as end of file in the parent,
    // while a failed one delivers the child's errno.
    int errorPipe[2] = {-1, -1};
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot start " + options.args.at(0) + ": no pipe");
    }
    // Taken before fork so that the child can tell whether its parent is still the same.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The child dies with the test (even a killed one), so no server outlives it. The signal follows the
        // thread that started the child: helpers are started from the test's own thread.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come, so the child
        // must leave by itself.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        if (options.newProcessGroup) {
            ::setpgid(0, 0);
        }
        const auto redirect = [](int fd, const char* path, int flags) {
            // O_CLOEXEC drops the extra descriptor at exec, while the copy made by dup2 does not
            // carry the flag and stays open as the standard stream.
            const int opened = ::open(path, flags | O_CLOEXEC, 0644);
            return opened >= 0 && ::dup2(opened, fd) >= 0;
        };
        // Without text, standard input is /dev/null, so the child cannot read from the test's
        // terminal. Output files are opened for appending and keep what they held.
        const bool ok = (stdinPipe[0] >= 0 ? ::dup2(stdinPipe[0], 0) >= 0 : redirect(0, "/dev/null", O_RDONLY))
            && (options.stdoutFile.empty() || redirect(1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND))
            && (options.stderrFile.empty() || redirect(2, options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND));
        if (ok) {
            // A signal mask survives exec, so signals blocked in the test, SIGTERM for example,
            // would otherwise stay blocked in the program.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(program.c_str(), argv.data(), envp.data());
        }
        // Reached only when a redirection or execve failed, so errno holds the reason.
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(errorPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    // Saved at once, since the close calls below may change errno. The parent must also close its
    // own write end, or the read further down would never meet end of file.
    const int forkError = errno;
    ::close(errorPipe[1]);
    if (stdinPipe[0] >= 0) {
        ::close(stdinPipe[0]);
        if (m_pid > 0) {
            const std::string& text = options.stdinText;
            [[maybe_unused]] const ssize_t n = ::write(stdinPipe[1], text.data(), text.size());
        }
        ::close(stdinPipe[1]);
    }
    int execError = m_pid < 0 ? forkError : 0;
    if (m_pid > 0) {
        ssize_t n = 0;
        // Blocks until the child has either reached exec or sent its errno, so after the
        // constructor the program is known to have been started.
        while ((n = ::read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) { }
        if (n <= 0) {
            execError = 0; // the pipe closed at exec: the program runs
        } else {
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ::close(errorPipe[0]);
    if (execError != 0) {
        // The failed child has already been reaped above, or never existed when fork failed.
        m_pid = -1;
        throw std::runtime_error("cannot start " + options.args.at(0) + ": " + std::strerror(execError));
    }
}

CChildProcess::~CChildProcess()
{
    Terminate();
}

bool CChildProcess::Running()
{
    // Once the status is stored the pid is not used again, because the system may give a reaped
    // pid to another process.
    if (m_pid <= 0 || m_status) {
        return false;
    }
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_status = status;
        return false;
    }
    return true;
}

std::optional<int> CChildProcess::Wait(std::chrono::milliseconds timeout)
{
    // Running() does the reaping and fills m_status, so on a time-out the result is still nullopt.
    WaitFor([this] { return !Running(); }, timeout);
    return m_status;
}

void CChildProcess::Terminate(std::chrono::milliseconds grace)
{
    // Also covers a child that has already ended; this check reaps it, and no signal is sent. The
    // signals below go to the child alone, not to its process group.
    if (!Running()) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    if (!Wait(grace)) {
        ::kill(m_pid, SIGKILL);
        Wait(std::chrono::milliseconds(5000));
    }
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    // The port in addr is zero, so the kernel picks a free one and getsockname tells which. If
    // either call fails the result is 0. The port is released on return, so another process can
    // take it before the caller does.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    std::array<char, 4096> buffer {};
    size_t n = 0;
    // Reads to end of file before pclose, so the command cannot stall on a full pipe. A command
    // ended by a signal gives status -1, as does one that could not be started.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    const int rc = ::pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return output;
}

bool HaveProgram(const std::string& name)
{
    int status = 0;
    // The shell's own lookup is used, so built-in commands count as present too.
    RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

namespace {

// Reads one line that a child writes to the pipe (e.g. a display number or bus address).
std::string ReadLineFromFd(int fd, std::chrono::milliseconds timeout)
{
    // Reading one byte at a time takes nothing beyond the newline, and the non-blocking mode lets
    // the loop keep its deadline while the child is silent. End of file or a time-out returns what
    // has arrived so far, possibly nothing.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') {
                return line;
            }
            line.push_back(c);
        } else if (n == 0) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return line;
}

} // namespace

CXvfb::CXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    // The write end must survive exec in the child: it is given by number on the command line. Without
    // -noreset the server resets whenever its last client leaves, and a program connecting just then is refused.
    m_process.emplace(CChildProcess::Options {{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                               "1280x800x24", "-nolisten", "tcp", "-ac", "-noreset"},
                                              {},
                                              "/dev/null",
                                              "/dev/null",
                                              {},
                                              true});
    ::close(fds[1]);
    // This process has closed its write end, so a server that exits early ends the read at once
    // instead of using up the 15 seconds.
    const std::string number = ReadLineFromFd(fds[0], std::chrono::milliseconds(15000));
    ::close(fds[0]);
    if (!number.empty()) {
        m_display = ":" + number;
    }
}

CDbusDaemon::CDbusDaemon(const std::string& type)
{
    // m_dir is declared before m_process, so at destruction the daemon is stopped first and the
    // folder with its configuration and socket goes afterwards.
    const std::string config = m_dir / "bus.conf";
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>"
                  + type + "</type><listen>unix:path=" + (m_dir / "bus")
                  + "</listen><auth>EXTERNAL</auth>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    // --nofork keeps the daemon as the direct child, so that stopping m_process stops the daemon
    // itself.
    m_process.emplace(CChildProcess::Options {
        {"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=" + std::to_string(fds[1])},
        {},
        "/dev/null",
        "/dev/null",
        {},
        true});
    ::close(fds[1]);
    m_address = ReadLineFromFd(fds[0], std::chrono::milliseconds(15000));
    ::close(fds[0]);
}

} // namespace velquist::test
