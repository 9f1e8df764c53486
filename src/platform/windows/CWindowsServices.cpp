/*
 * Wires the Windows implementations together: the constructor hands the GUI thread and the
 * caller's system calls to the members that take them, then lists the members in m_services by
 * position.
 */
#include "CWindowsServices.h"

#include "ports/ICredentialProtector.h"
#include "ports/IFileOutput.h"
#include "ports/IHttpClient.h"
#include "ports/IRegistryStore.h"
#include "update/SelfInstall.h"

#include <utility>

namespace velquist {

// m_processes gets a function instead of a path, so InstalledProgramPath consults m_store and
// m_files at each search, not during construction. It captures this, so it is valid only while
// this object lives.
CWindowsServices::CWindowsServices(IGuiThread& gui, CWinPowerOff::ExitWindowsFunction exitWindows,
                                   CWinPowerOff::ActionCalls actionCalls,
                                   CWinKeepAwake::ExecutionStateFunction executionState)
    : m_powerOff(gui, std::move(exitWindows), std::move(actionCalls)),
      m_processes([this] { return InstalledProgramPath(m_store, m_files); }), m_instance(gui),
      m_keepAwake(std::move(executionState)), m_services {m_store,        m_files,       m_clock,      m_powerOff,
                                                          m_networkState, m_systemFacts, m_http,       m_credentials,
                                                          m_fileOutput,   m_installer,   m_processes,  m_copies,
                                                          m_launcher,     m_help,        m_startupLog, m_console,
                                                          m_instance,     m_sleepEvents, m_keepAwake}
{
}

} // namespace velquist
