#pragma once

#include "ports/IConsole.h"

namespace velquist {

// A GUI program has no console of its own: the first line attaches to the parent's (cmd, PowerShell), whose
// window then shows it; output redirected to a file or a pipe goes there as UTF-8.
class CWinConsole final : public IConsole {
public:
    void Out(const std::string& line) override;
    void Error(const std::string& line) override;

private:
    void Write(unsigned long stdHandle, const std::string& line);
    bool m_bAttachTried = false;
};

} // namespace velquist
