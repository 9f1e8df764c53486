/*
 * Takes the process from its arguments to its end, either installing a downloaded copy or running
 * normally. A normal run answers the command line first: it prints a reply, sends the command to
 * the running copy, or claims that role and keeps a start command for its own window. Only the
 * claiming process goes on to serve commands, open the log, clear old downloads and run the main
 * window. m_pMainWnd is set just while that window runs, which tells the command and termination
 * handlers whether there is one; m_exitCode gathers the result of the command line.
 */
#include "CVelquistApp.h"

#include "VelquistConfig.h"
#include "diagnostics/StartupLog.h"
#include "ports/IClock.h"
#include "ports/IConsole.h"
#include "ports/IFileSystem.h"
#include "ports/Services.h"
#include "scheduler/CUpdateHandOver.h"
#include "scheduler/CVelquistDlg.h"
#include "scheduler/CommandLine.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Version.h"
#include "update/SelfInstall.h"
#include "views/IFrontEnd.h"
#include "views/IMainWindowView.h"

#include <thread>
#include <utility>

namespace velquist {

// The services and the front end are kept by reference and must outlive this object.
CVelquistApp::CVelquistApp(const CServices& services, IFrontEnd& frontEnd, std::string applicationName,
                           std::string commandLine, std::vector<std::string> arguments)
    : m_services(services), m_frontEnd(frontEnd), m_settings(services.store), m_strAppName(std::move(applicationName)),
      m_strCommandLine(std::move(commandLine)), m_arguments(std::move(arguments))
{
}

bool CVelquistApp::InitInstance()
{
    // Filled in before the mode is chosen, as the update hand-over later receives this same
    // object.
    m_utility.m_profile = ProfileLocation {"Velquist", m_strAppName};
    m_utility.m_strRegistryName = "Brellik";

    m_runMode = DecideRunMode(m_strAppName, m_strCommandLine);
    if (m_runMode == RunMode::Updater) {
        InstallDownloadedCopy(); // whatever it returns, the process ends
    } else {
        RunNormalMode();
    }
    return false;
}

int CVelquistApp::InstallDownloadedCopy()
{
    std::string versionText;
    GetProgramVersionText(versionText);
    // The pause is handed in as a function that really sleeps, so it blocks the thread that runs
    // the installation.
    SelfInstallContext context {m_services.processes,
                                m_services.installer,
                                m_services.files,
                                m_services.launcher,
                                m_services.store,
                                m_frontEnd.MessageBoxes(),
                                [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                                m_services.files.PrivateTempFolder(),
                                versionText,
                                FormatVersionNumber(versionText),
                                config::kUpdatePublicKey};
    // The qualifier is needed: the bare name would find this member function, which takes no
    // context.
    return velquist::InstallDownloadedCopy(context);
}

// Start commands and plain launches skip the search for a running copy and go straight to Claim(),
// since this process can serve them itself when no other does.
bool CVelquistApp::HandleCommandLine()
{
    const CommandLine line = ParseCommandLine(m_arguments, m_services.clock.Now());
    if (!line.error.empty()) {
        m_services.console.Error(m_strAppName + ": " + line.error);
        m_exitCode = 2;
        return true;
    }
    switch (line.kind) {
    case CommandLine::Kind::Help:
        m_services.console.Out(CommandLineHelp());
        return true;
    case CommandLine::Kind::Version:
        m_services.console.Out(std::string(config::kProductName) + " " + config::kVersion);
        return true;
    case CommandLine::Kind::Window:
    case CommandLine::Kind::Command:
        break;
    }
    const bool command = line.kind == CommandLine::Kind::Command;
    if (command && line.command.kind != InstanceCommand::Kind::Start) {
        // A command for the running copy never becomes it: looking must not keep a starting copy out.
        switch (m_services.instance.FindRunningCopy()) {
        case IInstanceChannel::Presence::None:
            Print(ReplyLine(1, kNoSchedule));
            m_exitCode = 1;
            return true;
        case IInstanceChannel::Presence::Unreachable:
            m_services.console.Error(m_strAppName + ": a copy of " + config::kProductName
                                     + " runs, but this command cannot reach it from here (run it in that copy's "
                                       "session).");
            m_exitCode = 2;
            return true;
        case IInstanceChannel::Presence::Running:
            return HandOver(line.command);
        case IInstanceChannel::Presence::Unknown:
            break; // the channel learns it by claiming
        }
    }
    // A successful claim makes this process the running copy; a failed one means that another
    // holds the role, and the request goes there.
    if (m_services.instance.Claim()) {
        // Reached only when the search above answered Unknown; the other answers have returned by
        // then.
        if (command && line.command.kind != InstanceCommand::Kind::Start) {
            Print(ReplyLine(1, kNoSchedule)); // nobody runs a schedule to act on
            m_exitCode = 1;
            return true;
        }
        if (command) {
            // Kept until the dialog exists; RunNormalMode passes it on.
            m_initialCommand = line.command;
        }
        return false;
    }
    // A launch without a command sends a default InstanceCommand to the running copy.
    return HandOver(command ? line.command : InstanceCommand {});
}

// The running copy's exit code becomes this process's own, so a calling script sees the result as
// if the command had been carried out here. No reply at all gives 2.
bool CVelquistApp::HandOver(const InstanceCommand& command)
{
    const auto reply = m_services.instance.Send(command);
    if (!reply) {
        m_services.console.Error(m_strAppName + ": the running copy of " + config::kProductName + " does not answer.");
        m_exitCode = 2;
        return true;
    }
    Print(*reply);
    m_exitCode = reply->exitCode;
    return true;
}

// Only exit code 2 goes to the error output, with the program's name in front. A reply with code
// 1, such as the one for no schedule, is normal output.
void CVelquistApp::Print(const InstanceReply& reply)
{
    if (reply.text.empty()) {
        return;
    }
    if (reply.exitCode == 2) {
        m_services.console.Error(m_strAppName + ": " + reply.text);
    } else {
        m_services.console.Out(reply.text);
    }
}

// Outside the dialog's run there is no window to act on the command, so it is refused with code 2.
InstanceReply CVelquistApp::OnInstanceCommand(const InstanceCommand& command)
{
    if (m_pMainWnd == nullptr) {
        return ReplyLine(2, std::string(config::kProductName) + " is ending.");
    }
    return m_pMainWnd->OnCommand(command);
}

void CVelquistApp::RunNormalMode()
{
    // Before the log: a command for the running copy leaves this run's traces alone.
    if (HandleCommandLine()) {
        return;
    }
    // Comes after HandleCommandLine, as only the process that has claimed the role may answer for
    // it.
    m_services.instance.Serve([this](const InstanceCommand& command) { return OnInstanceCommand(command); });
    // A log that does not open changes nothing.
    std::string versionText;
    GetProgramVersionText(versionText);
    StartDiagnosticLog(m_services.files.PrivateTempFolder(), m_logHolder,
                       StartupLogSources {m_services.startupLog, m_services.clock, m_services.systemFacts,
                                          m_services.files.ProgramPath(), versionText});
    // A copy left over from an earlier update; the value stays, and names a missing file at the next start.
    const std::string stale = m_settings.ReadText(Setting::DownloadLocation);
    if (!stale.empty() && m_services.files.FileExists(stale)) {
        m_services.files.DeleteFileAt(stale);
    }
    // A download that an earlier run left behind (cut off, refused, never installed) takes no more room.
    const std::string tempFolder = m_services.files.PrivateTempFolder();
    // With an empty folder the names below would be relative and point into the current directory.
    if (!tempFolder.empty()) {
        const std::string download = tempFolder + kDownloadFileName;
        for (const std::string& leftover : {download, download + kSignatureSuffix}) {
            // The stale path was dealt with above and is not tried a second time.
            if (leftover != stale && m_services.files.FileExists(leftover)) {
                m_services.files.DeleteFileAt(leftover);
            }
        }
    }
    // OnTerminate may have run before there was a window to close. Its flag is then what keeps one
    // from opening.
    if (m_bTerminating) {
        return;
    }

    // The close box ends the program as the system's request to end does.
    const std::unique_ptr<IMainWindowView> view = m_frontEnd.CreateMainWindow([this] { OnTerminate(); });
    // Declared after the view it refers to, so it is destroyed first.
    CVelquistDlg dlg(m_services, m_settings, *view, m_frontEnd.MessageBoxes(),
                     std::make_unique<CUpdateHandOver>(
                         m_services, *view,
                         UpdateViews {m_frontEnd.GuiThread(), m_frontEnd.MessageBoxes(), m_frontEnd.UpdateDialogs()},
                         config::kUpdatePublicKey, m_utility));
    dlg.SetRunLog(m_logHolder.Stream());
    if (m_initialCommand) {
        dlg.SetInitialCommand(*m_initialCommand, [this](const InstanceReply& reply) { Print(reply); });
    }
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Cleared while dlg still exists, so that no handler is left with a pointer to a destroyed
    // dialog.
    m_pMainWnd = nullptr;
}

void CVelquistApp::OnTerminate()
{
    // Set before anything is closed, so the request is remembered even when no window exists yet.
    m_bTerminating = true;
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->OnClose();
    }
    m_frontEnd.Quit();
}

} // namespace velquist
