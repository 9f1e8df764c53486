#include "CVelquistApp.h"

#include "IFrontEnd.h"
#include "VelquistConfig.h"
#include "diagnostics/DiagnosticLog.h"
#include "ports/IFileSystem.h"
#include "ports/Services.h"
#include "scheduler/CUpdateHandOver.h"
#include "scheduler/CVelquistDlg.h"
#include "scheduler/IMainWindowView.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Version.h"
#include "update/SelfInstall.h"

#include <thread>
#include <utility>

namespace velquist {

CVelquistApp::CVelquistApp(const CServices& services, IFrontEnd& frontEnd, std::string applicationName,
                           std::string commandLine)
    : m_services(services), m_frontEnd(frontEnd), m_settings(services.store), m_strAppName(std::move(applicationName)),
      m_strCommandLine(std::move(commandLine))
{
}

bool CVelquistApp::InitInstance()
{
    SetApplicationName(m_strAppName);
    SetProfileLocation("Velquist", m_strAppName);
    UtilityObject().m_strRegistryName = "Brellik";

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
    SelfInstallContext context {m_services.processes,
                                m_services.installer,
                                m_services.launcher,
                                m_services.store,
                                m_frontEnd.MessageBoxes(),
                                [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                                m_services.files.PrivateTempFolder(),
                                versionText,
                                FormatVersionNumber(versionText),
                                config::kUpdatePublicKey};
    return velquist::InstallDownloadedCopy(context);
}

void CVelquistApp::RunNormalMode()
{
    g_logHolder.Reset();
    // A log that does not open changes nothing.
    m_services.startupLog.StartDiagnosticLog(m_services.files.PrivateTempFolder());
    // A copy left over from an earlier update; the value stays, and names a missing file at the next start.
    const std::string stale = m_settings.ReadText(Setting::DownloadLocation);
    if (!stale.empty() && m_services.files.FileExists(stale)) {
        m_services.files.DeleteFileAt(stale);
    }
    // A download that an earlier run left behind (cut off, refused, never installed) takes no more room.
    const std::string tempFolder = m_services.files.PrivateTempFolder();
    if (!tempFolder.empty()) {
        const std::string download = tempFolder + kDownloadFileName;
        for (const std::string& leftover : {download, download + kSignatureSuffix}) {
            if (leftover != stale && m_services.files.FileExists(leftover)) {
                m_services.files.DeleteFileAt(leftover);
            }
        }
    }
    if (m_bTerminating) {
        return;
    }

    const std::unique_ptr<IMainWindowView> view = m_frontEnd.CreateMainWindow();
    CVelquistDlg dlg(m_services, m_settings, *view, m_frontEnd.MessageBoxes(),
                     std::make_unique<CUpdateHandOver>(
                         m_services, *view,
                         UpdateViews {m_frontEnd.GuiThread(), m_frontEnd.MessageBoxes(), m_frontEnd.UpdateDialogs()},
                         config::kUpdatePublicKey));
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
}

void CVelquistApp::OnTerminate()
{
    m_bTerminating = true;
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->OnClose();
    }
    m_frontEnd.Quit();
}

} // namespace velquist
