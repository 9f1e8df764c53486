#pragma once

#include "TestSupport.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velquist::test {

// A process namespace of its own with its own /proc: programs started in it see only each other, so a test's
// updater, which closes every running Velquist of its user, never touches one outside. Everything in it ends
// when the object goes.
class CPidNamespace {
public:
    CPidNamespace();
    CPidNamespace(const CPidNamespace&) = delete;
    CPidNamespace& operator=(const CPidNamespace&) = delete;
    ~CPidNamespace();

    bool Ok() const { return m_initPid > 0; }

    // The command line that runs args inside the namespace (for CChildProcess or CProgramSession::Start).
    std::vector<std::string> Command(const std::vector<std::string>& args) const;

    // Ids (as this process sees them) of the processes in the namespace running the program at path.
    std::vector<pid_t> ProcessesOf(const std::string& path) const;

private:
    std::unique_ptr<CChildProcess> m_unshare;
    pid_t m_initPid = -1;
    bool m_userNamespace = false;
};

} // namespace velquist::test
