#pragma once

#include "TestSupport.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquist::test {

// The built program as a user meets it: its own X server (with an XEmbed tray unless asked not to), a private
// session bus, and private home, configuration and runtime folders. Keyboard and window queries go
// through xdotool.
class CProgramSession {
public:
    struct Options {
        bool tray = true;
        bool sessionBus = true;
        std::string systemBusAddress; // empty: no system bus
        std::map<std::string, std::optional<std::string>> env; // further changes to the program's environment
    };
    CProgramSession();
    explicit CProgramSession(Options options);
    CProgramSession(const CProgramSession&) = delete;
    CProgramSession& operator=(const CProgramSession&) = delete;
    ~CProgramSession();

    bool Ok() const { return m_xvfb.Ok() && (!m_options.sessionBus || (m_bus && m_bus->Ok())); }
    const std::string& Display() const { return m_xvfb.Display(); }
    std::string SessionBusAddress() const { return m_bus ? m_bus->Address() : std::string(); }
    const std::string& Home() const { return m_home.Path(); }
    std::string ConfigDir() const { return m_home / ".config"; }
    std::string RuntimeDir() const { return m_home / "run"; }
    std::string TempFolder() const { return RuntimeDir() + "/velquist/"; } // the program's private temp folder

    // Starts the program (the built one unless another path is given) with these arguments.
    void Start(const std::vector<std::string>& args = {}, const std::string& program = "");
    CChildProcess& Process() { return *m_program; }
    std::string Output() const; // what the program wrote to stdout and stderr

    // Runs xdotool with these arguments on this display; returns its standard output.
    std::string Xdotool(const std::string& args) const;
    // The first visible window whose title matches the pattern (a regular expression), waiting for it.
    std::optional<std::string> WaitForWindow(const std::string& titlePattern,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    bool WaitForNoWindow(const std::string& titlePattern,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Sends keys (xdotool key syntax, e.g. "alt+s Return") to the window that has the focus.
    void Keys(const std::string& keys) const;
    // Gives the window the keyboard focus.
    void Focus(const std::string& windowId) const;
    // The text of a message box as the user copies it (Ctrl+C): its title, text and buttons between dashed
    // lines. Empty when nothing could be copied.
    std::string DialogText(const std::string& windowId) const;
    // Saves a PNG of the screen (for looking at a failure).
    void Screenshot(const std::string& path) const;

    std::map<std::string, std::optional<std::string>> Environment() const;

private:
    Options m_options;
    CXvfb m_xvfb;
    std::unique_ptr<CDbusDaemon> m_bus;
    std::unique_ptr<CChildProcess> m_tray;
    CTempDir m_home;
    std::unique_ptr<CChildProcess> m_program;
};

} // namespace velquist::test
