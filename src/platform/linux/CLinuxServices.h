#pragma once

#include "CCurlHttpClient.h"
#include "CDbusInstanceChannel.h"
#include "CFileInstaller.h"
#include "CIniRegistryStore.h"
#include "CLinuxHelpFiles.h"
#include "CLinuxLocalTime.h"
#include "CLinuxSystemFacts.h"
#include "CLogindKeepAwake.h"
#include "CLogindPowerOff.h"
#include "CLogindSleepEvents.h"
#include "CNetworkManagerState.h"
#include "CProcessFinder.h"
#include "CProgramCopies.h"
#include "CProgramLauncher.h"
#include "CSodiumCredentialProtector.h"
#include "CStdConsole.h"
#include "DiagnosticLog.h"
#include "FileOutput.h"
#include "FileSystem.h"
#include "ports/IClock.h"
#include "ports/Services.h"

namespace velquist {

// The one place where the Linux program's services are made. It lives as long as the program; the core
// gets Services() through its constructors. Needs a QCoreApplication (D-Bus, the network state).
class CLinuxServices final {
public:
    // inUpdaterMode: the core's run-mode decision for another process, which the program's copies are told by.
    explicit CLinuxServices(UpdaterModeTest inUpdaterMode);
    CLinuxServices(const CLinuxServices&) = delete;
    CLinuxServices& operator=(const CLinuxServices&) = delete;

    const CServices& Services() const { return m_services; }

private:
    CIniRegistryStore m_store;
    CLinuxFileSystem m_files;
    CSystemClock m_clock;
    CLogindPowerOff m_powerOff;
    CNetworkManagerState m_networkState;
    CLinuxSystemFacts m_systemFacts;
    CCurlHttpClient m_http;
    CSodiumCredentialProtector m_credentials;
    CLinuxFileOutput m_fileOutput;
    CFileInstaller m_installer;
    CProcessFinder m_processes;
    CProgramCopies m_copies;
    CProgramLauncher m_launcher;
    CLinuxHelpFiles m_help;
    CLinuxStartupLog m_startupLog;
    CStdConsole m_console;
    CDbusInstanceChannel m_instance;
    CLogindSleepEvents m_sleepEvents;
    CLogindKeepAwake m_keepAwake;
    CLinuxLocalTime m_localTime;
    CServices m_services;
};

} // namespace velquist
