#pragma once

#include "RunMode.h"
#include "settings/CSettings.h"

#include <string>

namespace velquist {

class CVelquistDlg;
class IFrontEnd;
struct CServices;

// The application object: decides the run mode before any window exists and runs that mode.
class CVelquistApp final {
public:
    // applicationName: the program's file name without folder and extension; commandLine: the arguments
    // as the process received them, joined by blanks.
    CVelquistApp(const CServices& services, IFrontEnd& frontEnd, std::string applicationName, std::string commandLine);
    CVelquistApp(const CVelquistApp&) = delete;
    CVelquistApp& operator=(const CVelquistApp&) = delete;

    // Runs the chosen mode to its end; returns false, as the process then ends.
    bool InitInstance();

    // The system asks the program to end (SIGTERM, a session's end): the main window closes as its close box
    // closes it, and whatever dialog or message box is open ends with it.
    void OnTerminate();

    RunMode Mode() const { return m_runMode; }
    CVelquistDlg* MainWindow() const { return m_pMainWnd; }

private:
    int InstallDownloadedCopy();
    void RunNormalMode();

    const CServices& m_services;
    IFrontEnd& m_frontEnd;
    CSettings m_settings;
    std::string m_strAppName;
    std::string m_strCommandLine;
    RunMode m_runMode = RunMode::Normal;
    CVelquistDlg* m_pMainWnd = nullptr;
    bool m_bTerminating = false;
};

} // namespace velquist
