#pragma once

#include "app/RunMode.h"

#include <functional>
#include <string>

namespace velquist {

class CVelquistDlg;

// The program's start: common controls and sockets, the profile, the run-mode decision, then either the
// self-install of the downloaded copy or the start-up log, the clean-up of an old download and the main window.
class CVelquistApp final {
public:
    // installDownloadedCopy: the updater mode's work; prepareWindow: gives the main window its platform pieces.
    CVelquistApp(std::string commandLine, std::function<int()> installDownloadedCopy,
                 std::function<void(CVelquistDlg&)> prepareWindow);

    // Returns false, always: the process ends when it returns.
    bool InitInstance();

    RunMode Mode() const { return m_runMode; }

private:
    std::string m_strAppName;
    std::string m_strCommandLine;
    std::function<int()> m_installDownloadedCopy;
    std::function<void(CVelquistDlg&)> m_prepareWindow;
    RunMode m_runMode = RunMode::Normal;
};

} // namespace velquist
