/*
 * Runs python3-dbusmock as a child process on a given bus and talks to it through gdbus command
 * lines. The constructor waits until the mock owns its bus name, so Control and AddMethod have
 * someone to answer them once Ok is true. What the program under test called is read back from the
 * log file that the mock writes into the private folder. Words that go into a shell command pass
 * through ShellQuote.
 */
#include "DbusMock.h"

#include <sstream>

namespace velquist::test {

// Between single quotes the shell takes each character literally except the quote itself. A quote
// therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// An empty word becomes '' and so still counts as an argument.
std::string ShellQuote(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// gdbus prints the reply as "(true,)" or "(false,)". A call that fails prints nothing to standard
// output, so an unreachable bus reads as "no owner".
bool NameHasOwner(const std::string& busAddress, const std::string& name)
{
    const std::string out = RunCommand("gdbus call --address " + ShellQuote(busAddress)
                                       + " --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus"
                                         " --method org.freedesktop.DBus.NameHasOwner "
                                       + ShellQuote(name) + " 2>/dev/null");
    return out.find("true") != std::string::npos;
}

CDbusMock::CDbusMock(const std::string& busAddress, bool systemBus, const std::vector<std::string>& mockArgs,
                     const std::string& busName, const std::string& objectPath)
    : m_strAddress(busAddress), m_strBusName(busName), m_strPath(objectPath)
{
    // Debian's interpreter: python3-dbusmock is installed for it, not for others that PATH may find first.
    std::vector<std::string> args
        = {"/usr/bin/python3", "-m", "dbusmock", systemBus ? "--system" : "--session", "-l", m_dir / "calls.log"};
    args.insert(args.end(), mockArgs.begin(), mockArgs.end());
    m_process.emplace(
        CChildProcess::Options {args,
                                {{systemBus ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", busAddress}},
                                m_dir / "stdout.log",
                                m_dir / "stderr.log",
                                {},
                                true});
    // The wait also ends when the mock dies early, for example on a bad argument, instead of using
    // up the 15 seconds. Running is asked again afterwards because the wait alone does not tell
    // the two endings apart.
    m_bOk = WaitFor([&] { return NameHasOwner(busAddress, busName) || !m_process->Running(); },
                    std::chrono::milliseconds(15000))
        && m_process->Running();
}

std::vector<std::string> CDbusMock::Calls(const std::string& method) const
{
    std::vector<std::string> calls;
    std::istringstream log(ReadFile(m_dir / "calls.log"));
    std::string line;
    while (std::getline(log, line)) {
        // "<time> <method> <arguments>"
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        // Cuts off the time. The blank added to the method below keeps longer names out:
        // "PowerOff" matches "PowerOff False" but not "PowerOffWithFlags 1".
        const std::string rest = line.substr(space + 1);
        // A method that raised is logged a second time, as "<method> raised: <error>".
        if ((rest == method || rest.rfind(method + " ", 0) == 0) && rest.rfind(method + " raised:", 0) != 0) {
            calls.push_back(rest);
        }
    }
    return calls;
}

bool CDbusMock::Control(const std::string& method, const std::vector<std::string>& args)
{
    // The method name is appended unquoted and must be a plain word, while the arguments are
    // quoted one by one.
    std::string command = "gdbus call --address " + ShellQuote(m_strAddress) + " --dest " + ShellQuote(m_strBusName)
        + " --object-path " + ShellQuote(m_strPath) + " --method org.freedesktop.DBus.Mock." + method;
    for (const auto& arg : args) {
        command += " " + ShellQuote(arg);
    }
    // The output is thrown away, so the exit status of gdbus is the only sign of success.
    int status = 0;
    RunCommand(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

// inSig and outSig are D-Bus type signatures, and code is Python source that the mock runs when
// the method is called.
bool CDbusMock::AddMethod(const std::string& interface, const std::string& name, const std::string& inSig,
                          const std::string& outSig, const std::string& code)
{
    return Control("AddMethod", {interface, name, inSig, outSig, code});
}

} // namespace velquist::test
