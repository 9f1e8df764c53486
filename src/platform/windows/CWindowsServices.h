#pragma once

#include "CDpapiCredentialProtector.h"
#include "CWinConsole.h"
#include "CWinFileInstaller.h"
#include "CWinFileOutput.h"
#include "CWinHelpFiles.h"
#include "CWinInetHttpClient.h"
#include "CWinInstanceChannel.h"
#include "CWinKeepAwake.h"
#include "CWinLocalTime.h"
#include "CWinNetworkState.h"
#include "CWinPowerOff.h"
#include "CWinProcessFinder.h"
#include "CWinProgramCopies.h"
#include "CWinProgramLauncher.h"
#include "CWinRegistryStore.h"
#include "CWinSleepEvents.h"
#include "CWinSystemFacts.h"
#include "DiagnosticLog.h"
#include "FileSystem.h"
#include "ports/IClock.h"
#include "ports/Services.h"

namespace velquist {

// The one place where the Windows program's services are made. It lives as long as the program and is made
// and ended on the GUI thread, to which the power-off posts its answers; the core gets Services() through its
// constructors.
class CWindowsServices final {
public:
    // gui: the front end's GUI thread. exitWindows, actionCalls: the actions' last steps; the system's own when
    // empty. executionState: the keep-awake's call; SetThreadExecutionState itself when empty.
    explicit CWindowsServices(IGuiThread& gui, CWinPowerOff::ExitWindowsFunction exitWindows = {},
                              CWinPowerOff::ActionCalls actionCalls = {},
                              CWinKeepAwake::ExecutionStateFunction executionState = {});
    CWindowsServices(const CWindowsServices&) = delete;
    CWindowsServices& operator=(const CWindowsServices&) = delete;

    const CServices& Services() const { return m_services; }

private:
    CWinRegistryStore m_store;
    CWinFileSystem m_files;
    CSystemClock m_clock;
    CWinPowerOff m_powerOff;
    CWinNetworkState m_networkState;
    CWinSystemFacts m_systemFacts;
    CWinInetHttpClient m_http;
    CDpapiCredentialProtector m_credentials;
    CWinFileOutput m_fileOutput;
    CWinFileInstaller m_installer;
    CWinProcessFinder m_processes;
    CWinProgramCopies m_copies;
    CWinProgramLauncher m_launcher;
    CWinHelpFiles m_help;
    CWinStartupLog m_startupLog;
    CWinConsole m_console;
    CWinInstanceChannel m_instance;
    CWinSleepEvents m_sleepEvents;
    CWinKeepAwake m_keepAwake;
    CWinLocalTime m_localTime;
    CServices m_services;
};

} // namespace velquist
