#pragma once

#include "TempFiles.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velquist::test {

// A child process, sent SIGTERM (then SIGKILL) when the object goes. It is killed as well when the test
// process dies, however it dies, so that no helper server outlives a crashed or killed test.
class CChildProcess {
public:
    struct Options {
        std::vector<std::string> args; // args[0] is the program (looked up in PATH)
        std::map<std::string, std::optional<std::string>> env; // changes to this process's environment; nullopt unsets
        std::string stdoutFile; // empty: inherit
        std::string stderrFile; // empty: inherit
        std::string stdinText; // written to the child's standard input, then closed
        bool newProcessGroup = true;
    };
    explicit CChildProcess(const Options& options);
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess();

    pid_t Pid() const { return m_pid; }
    bool Running();
    // Waits for the process to end; its exit status (as from waitpid), or nullopt on time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Polls condition every 20 ms until it holds or the time-out passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

// Runs a shell command and returns its standard output (the exit code in *status when given).
std::string RunCommand(const std::string& command, int* status = nullptr);
bool HaveProgram(const std::string& name);

// An X server of its own (Xvfb) on a free display; Display() is ":N".
class CXvfb {
public:
    CXvfb();
    const std::string& Display() const { return m_display; }
    bool Ok() const { return !m_display.empty(); }

private:
    std::optional<CChildProcess> m_process;
    std::string m_display;
};

// A private D-Bus daemon; Address() is its bus address.
class CDbusDaemon {
public:
    explicit CDbusDaemon(const std::string& type = "session");
    const std::string& Address() const { return m_address; }
    bool Ok() const { return !m_address.empty(); }

private:
    CTempDir m_dir;
    std::optional<CChildProcess> m_process;
    std::string m_address;
};

} // namespace velquist::test
