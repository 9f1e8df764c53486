#pragma once

#include "TestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace velquist::test {

// A python3-dbusmock service on a private bus, with its call log. mockArgs are dbusmock's own
// arguments: {"-t", "logind"} for a template, or {name, path, interface} for an empty object.
class CDbusMock {
public:
    CDbusMock(const std::string& busAddress, bool systemBus, const std::vector<std::string>& mockArgs,
              const std::string& busName, const std::string& objectPath);
    bool Ok() const { return m_bOk; }

    // Lines of the call log that record the method, e.g. "PowerOff False".
    std::vector<std::string> Calls(const std::string& method) const;

    // Calls a method of the mock's control interface (org.freedesktop.DBus.Mock) with gdbus-style arguments.
    bool Control(const std::string& method, const std::vector<std::string>& args);
    bool AddMethod(const std::string& interface, const std::string& name, const std::string& inSig,
                   const std::string& outSig, const std::string& code);

private:
    CTempDir m_dir;
    std::string m_strAddress;
    std::string m_strBusName;
    std::string m_strPath;
    std::optional<CChildProcess> m_process;
    bool m_bOk = false;
};

// True when the name has an owner on the bus at address.
bool NameHasOwner(const std::string& busAddress, const std::string& name);

// Single-quotes a word for the shell.
std::string ShellQuote(const std::string& word);

} // namespace velquist::test
