#include "CVelquistApp.h"

#include "diagnostics/DiagnosticLog.h"
#include "platform/IFileSystem.h"
#include "scheduler/CVelquistDlg.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"

#include <QEventLoop>

namespace velquist {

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

    CVelquistDlg dlg;
    m_pMainWnd = &dlg;

    m_runMode = DecideRunMode(m_strAppName, m_strCommandLine);
    if (m_runMode == RunMode::Normal) {
        g_logHolder.Reset();
        StartDiagnosticLog(PrivateTempFolder()); // a log that does not open changes nothing
        const std::string stale = ReadRegistryText(kSettingsKey, kDownloadLocation, kPathBufferSize);
        if (FileExists(stale)) {
            DeleteFileAt(stale);
        }
        // The window's own loop: unlike QDialog::exec(), it goes on while the window hides itself to the tray.
        QEventLoop loop;
        QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
        dlg.show();
        loop.exec();
    }
    m_pMainWnd = nullptr;
    return false;
}

} // namespace velquist
