/*
 * Starts the program and runs it to its end within one call. The constructor derives the
 * application name from the program's own path and keeps two callbacks. InitInstance readies the
 * common controls and Winsock, then lets that name and the command line choose the run mode.
 * Updater mode runs the install callback alone, while any other mode opens the log, drops an old
 * download and runs the main window modally.
 */
#include "CVelquistApp.h"

#include "CVelquistDlg.h"
#include "diagnostics/DiagnosticLog.h"
#include "platform/windows/WinText.h"
#include "ports/IFileSystem.h"
#include "resource.h"
#include "settings/CUtilityClass.h"
#include "settings/Profile.h"
#include "settings/Registry.h"

#include <commctrl.h>
#include <ole2.h>
#include <winsock2.h>

namespace velquist {

CVelquistApp::CVelquistApp(std::string commandLine, std::function<int()> installDownloadedCopy,
                           std::function<void(CVelquistDlg&)> prepareWindow)
    : m_strAppName(ApplicationNameFromPath(ProgramPath())), m_strCommandLine(std::move(commandLine)),
      m_installDownloadedCopy(std::move(installDownloadedCopy)), m_prepareWindow(std::move(prepareWindow))
{
}

bool CVelquistApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls {sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&controls);

    SetApplicationName(m_strAppName);
    WSADATA sockets {};
    // Winsock can start and still offer another version, so the version it reports is compared
    // too.
    if (::WSAStartup(MAKEWORD(1, 1), &sockets) != 0 || sockets.wVersion != MAKEWORD(1, 1)) {
        wchar_t text[128] = {};
        ::LoadStringW(::GetModuleHandleW(nullptr), IDS_SOCKETS_INIT_FAILED, text, 128);
        ::MessageBoxW(nullptr, text, Widen(m_strAppName).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    SetProfileLocation("Velquist", m_strAppName);
    UtilityObject().m_strRegistryName = "Brellik";

    m_runMode = DecideRunMode(m_strAppName, m_strCommandLine);
    if (m_runMode == RunMode::Updater) {
        if (m_installDownloadedCopy) {
            m_installDownloadedCopy();
        }
    } else {
        ::OleInitialize(nullptr);
        g_logHolder.Reset();
        StartDiagnosticLog(PrivateTempFolder()); // a log that does not open changes nothing
        const std::string stale = ReadRegistryText(kSettingsKey, kDownloadLocation, kPathBufferSize);
        if (FileExists(stale)) {
            DeleteFileAt(stale);
        }
        CVelquistDlg dlg;
        // DoModal returns only after the window has closed, so the callback must hand over its
        // pieces before it.
        if (m_prepareWindow) {
            m_prepareWindow(dlg);
        }
        dlg.DoModal();
        ::OleUninitialize();
    }
    ::WSACleanup();
    return false;
}

} // namespace velquist
