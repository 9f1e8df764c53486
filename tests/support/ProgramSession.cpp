/*
 * Sets up a private desktop for one run of the program: an X display, a home folder and, if the
 * options ask for them, a session bus and a tray. Start launches the program with the variables
 * from Environment, which keep it on that display and in those folders. The tests then act as the
 * user through xdotool, which finds windows, moves the focus and sends keys, and they read dialog
 * texts through the clipboard. Both go through shell commands with DISPLAY set in front.
 */
#include "ProgramSession.h"

#include "TestPaths.h"

#include <sys/stat.h>
#include <thread>

namespace velquist::test {

CProgramSession::CProgramSession() : CProgramSession(Options {}) { }

CProgramSession::CProgramSession(Options options) : m_options(std::move(options))
{
    ::mkdir((m_home / ".config").c_str(), 0700);
    ::mkdir(RuntimeDir().c_str(), 0700);
    if (m_options.sessionBus) {
        m_bus = std::make_unique<CDbusDaemon>("session");
    }
    // The tray needs a working display, so it is left out when Xvfb did not start.
    if (m_options.tray && m_xvfb.Ok()) {
        m_tray = std::make_unique<CChildProcess>(
            CChildProcess::Options {{"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "24", "--SetDockType", "false", "--SetPartialStrut", "false"},
                                    {{"DISPLAY", m_xvfb.Display()}},
                                    "/dev/null",
                                    "/dev/null",
                                    {},
                                    true});
        // The tray is ready once its panel window is mapped.
        WaitFor([this] { return !Xdotool("search --onlyvisible --name '^panel$'").empty(); }, std::chrono::seconds(10));
    }
}

CProgramSession::~CProgramSession()
{
    // The program ends before the tray. Without these lines the order of the members in the class
    // would decide.
    m_program.reset();
    m_tray.reset();
}

std::map<std::string, std::optional<std::string>> CProgramSession::Environment() const
{
    // With no system bus given, the address points to a socket that does not exist, which keeps
    // the program off the machine's own system bus.
    std::map<std::string, std::optional<std::string>> env = {
        {"DISPLAY", Display()},
        {"HOME", Home()},
        {"XDG_CONFIG_HOME", ConfigDir()},
        {"XDG_DATA_HOME", m_home / ".local/share"},
        {"XDG_CACHE_HOME", m_home / ".cache"},
        {"XDG_RUNTIME_DIR", RuntimeDir()},
        {"DBUS_SESSION_BUS_ADDRESS", m_bus ? std::optional<std::string>(m_bus->Address()) : std::nullopt},
        {"DBUS_SYSTEM_BUS_ADDRESS",
         m_options.systemBusAddress.empty() ? std::optional<std::string>("unix:path=/nonexistent")
                                            : std::optional<std::string>(m_options.systemBusAddress)},
        {"QT_QPA_PLATFORM", "xcb"},
        {"QT_ACCESSIBILITY", "0"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", std::nullopt},
        {"VELQUIST_UPDATE_HOST", "127.0.0.1:9"}, // nothing listens there: no update server unless a test sets one
        {"http_proxy", std::nullopt},
        {"https_proxy", std::nullopt},
    };
    // Applied last, so a test's options replace the defaults above, such as VELQUIST_UPDATE_HOST.
    for (const auto& [name, value] : m_options.env) {
        env[name] = value;
    }
    return env;
}

void CProgramSession::Start(const std::vector<std::string>& args, const std::string& program)
{
    // An empty program name means the built program from VELQUIST_PROGRAM.
    std::vector<std::string> argv = {program.empty() ? std::string(VELQUIST_PROGRAM) : program};
    argv.insert(argv.end(), args.begin(), args.end());
    // On a second Start the new process is created before the assignment destroys the old object.
    // Both output streams go to one file, which Output reads.
    m_program = std::make_unique<CChildProcess>(
        CChildProcess::Options {argv, Environment(), m_home / "program.log", m_home / "program.log", {}, true});
}

std::string CProgramSession::Output() const
{
    return ReadFile(m_home / "program.log");
}

std::string CProgramSession::Xdotool(const std::string& args) const
{
    // args reach the shell as they are, so the caller does the quoting. Errors are hidden, so a
    // failed command looks like one that found nothing.
    return RunCommand("DISPLAY=" + Display() + " xdotool " + args + " 2>/dev/null");
}

std::optional<std::string> CProgramSession::WaitForWindow(const std::string& titlePattern,
                                                          std::chrono::milliseconds timeout) const
{
    std::string id;
    WaitFor(
        [&] {
            // xdotool takes the pattern as a regular expression. It stands between single quotes
            // here and so must not contain one itself.
            const std::string out = Xdotool("search --onlyvisible --name '" + titlePattern + "'");
            // Several windows may match, one id per line, and the first is taken. Without a line
            // break find gives npos, and substr keeps the whole text.
            id = out.substr(0, out.find('\n'));
            return !id.empty();
        },
        timeout);
    // The result of the wait is not needed: an id that is still empty means that the time ran out.
    if (id.empty()) {
        return std::nullopt;
    }
    return id;
}

bool CProgramSession::WaitForNoWindow(const std::string& titlePattern, std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Xdotool("search --onlyvisible --name '" + titlePattern + "'").empty(); }, timeout);
}

// The keys are xdotool names separated by blanks, so "Tab Return" presses one after the other.
void CProgramSession::Keys(const std::string& keys) const
{
    // Without a window manager the keys go to the focused window; give Qt a moment between keys.
    Xdotool("key --delay 60 " + keys);
}

void CProgramSession::Focus(const std::string& windowId) const
{
    // --sync returns once the window has the focus; the pause then leaves the program time to
    // handle the event before keys follow.
    Xdotool("windowfocus --sync " + windowId);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::string CProgramSession::DialogText(const std::string& windowId) const
{
    std::string text;
    // The box owns the clipboard only after it has taken the keys: ask until the copy is there.
    WaitFor(
        [&] {
            // Focus and copy are repeated in each round, since keys sent before the box was ready
            // are lost.
            Focus(windowId);
            Xdotool("key ctrl+c");
            // xclip waits for the clipboard's owner to answer, so timeout stops it after 5 seconds
            // and the next round can begin.
            text = RunCommand("DISPLAY=" + Display() + " timeout 5 xclip -o -selection clipboard 2>/dev/null");
            return !text.empty();
        },
        std::chrono::seconds(10));
    return text;
}

void CProgramSession::Screenshot(const std::string& path) const
{
    // The root window covers the whole display, so the picture shows the tray and the dialogs
    // together.
    RunCommand("DISPLAY=" + Display() + " import -window root '" + path + "' 2>/dev/null");
}

} // namespace velquist::test
