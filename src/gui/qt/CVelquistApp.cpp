/*
 * Sets up the program's identity, builds the main window and then runs one of two paths to its
 * end: installing a downloaded copy, or the normal window with its event loop. The window lives on
 * InitInstance's stack, so the pointer that MainWindow returns is valid only during that call and
 * is cleared before it ends.
 */
#include "CVelquistApp.h"

#include "VelquistConfig.h"
#include "diagnostics/DiagnosticLog.h"
#include "gui/qt/CVelquistDlg.h"
#include "platform/linux/CFileInstaller.h"
#include "platform/linux/CProcessFinder.h"
#include "platform/linux/CProgramLauncher.h"
#include "ports/IFileSystem.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"
#include "settings/Version.h"
#include "update/SelfInstall.h"

#include <QEventLoop>

#include <thread>

namespace velquist {

namespace {

// Updater mode: this process is the downloaded copy and installs itself over the installed program.
int InstallDownloadedCopy()
{
    CProcessFinder finder(InstalledProgramPath());
    CFileInstaller files;
    CProgramLauncher launcher;
    std::string versionText;
    GetProgramVersionText(versionText);
    SelfInstallContext context {finder,
                                files,
                                launcher,
                                [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                                PrivateTempFolder(),
                                versionText,
                                FormatVersionNumber(versionText),
                                config::kUpdatePublicKey};
    // The argument selects the function of the same name from the update code, so this is no
    // recursion.
    return InstallDownloadedCopy(context);
}

} // namespace

// argv[0] names the application only when ProgramPath gives nothing and there is an argument to
// read.
CVelquistApp::CVelquistApp(int argc, const char* const* argv)
    : m_strAppName(ApplicationNameFromPath(ProgramPath().empty() && argc > 0 ? argv[0] : ProgramPath())),
      m_strCommandLine(JoinCommandLine(argc, argv))
{
}

bool CVelquistApp::InitInstance()
{
    SetApplicationName(m_strAppName);
    SetProfileLocation("Velquist", m_strAppName);
    UtilityObject().m_strRegistryName = "Brellik";

    // Built for the updater path too, but there it is not shown and no event loop is run for it
    // here.
    CVelquistDlg dlg;
    m_pMainWnd = &dlg;

    m_runMode = DecideRunMode(m_strAppName, m_strCommandLine);
    if (m_runMode == RunMode::Updater) {
        InstallDownloadedCopy();
    } else {
        g_logHolder.Reset();
        StartDiagnosticLog(PrivateTempFolder()); // a log that does not open changes nothing
        // Removes the download whose path was left in the settings. The setting itself stays, so a
        // later start finds the same path, sees no file and goes on.
        const std::string stale = ReadRegistryText(kSettingsKey, kDownloadLocation, kPathBufferSize);
        if (FileExists(stale)) {
            DeleteFileAt(stale);
        }
        // The window's own loop: unlike QDialog::exec(), it goes on while the window hides itself to the tray.
        QEventLoop loop;
        // The window's closeEvent calls done(), which emits finished even if the window is hidden
        // in the tray.
        QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
        dlg.show();
        loop.exec();
    }
    m_pMainWnd = nullptr;
    return false;
}

} // namespace velquist
