#pragma once

#include "RunMode.h"
#include "diagnostics/StartupLog.h"
#include "ports/IInstanceChannel.h"
#include "settings/CSettings.h"
#include "settings/CUtilityClass.h"

#include <optional>
#include <string>
#include <vector>

namespace velquist {

class CVelquistDlg;
class IFrontEnd;
struct CServices;

// The application object: decides the run mode before any window exists and runs that mode.
class CVelquistApp final {
public:
    // applicationName: the program's file name without folder and extension; commandLine: the arguments
    // as the process received them, joined by blanks; arguments: the same one by one, for the command line's
    // options.
    CVelquistApp(const CServices& services, IFrontEnd& frontEnd, std::string applicationName, std::string commandLine,
                 std::vector<std::string> arguments = {});
    CVelquistApp(const CVelquistApp&) = delete;
    CVelquistApp& operator=(const CVelquistApp&) = delete;

    // Runs the chosen mode to its end; returns false, as the process then ends.
    bool InitInstance();

    // The program ends: the main window's close box, or the system asks (SIGTERM, a session's end). The main
    // window closes, and whatever dialog or message box is open ends with it.
    void OnTerminate();

    RunMode Mode() const { return m_runMode; }
    // The process's exit code: 0, or the command line's (1: no schedule, 2: wrong input or refused).
    int ExitCode() const { return m_exitCode; }
    CVelquistDlg* MainWindow() const { return m_pMainWnd; }

private:
    int InstallDownloadedCopy();
    void RunNormalMode();
    // Answers the command line when it needs no window of this process: true when the process ends now.
    bool HandleCommandLine();
    // Hands the command to the running copy and prints its reply; true: this process ends.
    bool HandOver(const InstanceCommand& command);
    InstanceReply OnInstanceCommand(const InstanceCommand& command);
    void Print(const InstanceReply& reply);

    const CServices& m_services;
    IFrontEnd& m_frontEnd;
    CUtilityClass m_utility; // the one utility object, handed to whoever reads or writes it
    CSettings m_settings;
    std::string m_strAppName;
    std::string m_strCommandLine;
    std::vector<std::string> m_arguments;
    std::optional<InstanceCommand> m_initialCommand;
    CLogHolder m_logHolder; // the start-up log's stream, open until the process ends
    int m_exitCode = 0;
    RunMode m_runMode = RunMode::Normal;
    CVelquistDlg* m_pMainWnd = nullptr;
    bool m_bTerminating = false;
};

} // namespace velquist
