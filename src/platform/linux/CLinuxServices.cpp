/*
 * Builds the Linux services in declaration order and bundles them into the one CServices handed to
 * the core.
 */
#include "CLinuxServices.h"

#include "update/SelfInstall.h"

#include <utility>

namespace velquist {

// m_services must stay the last member, since it is built from all the others; the path callback
// reads m_store and m_files, declared before m_processes.
CLinuxServices::CLinuxServices(UpdaterModeTest inUpdaterMode)
    : m_store(CIniRegistryStore::DefaultConfigDir()), m_credentials(CSodiumCredentialProtector::Settings {}),
      m_processes([this] { return InstalledProgramPath(m_store, m_files); }),
      m_copies(ProgramPath(), std::move(inUpdaterMode)),
      m_services {m_store,       m_files,      m_clock,     m_powerOff,    m_networkState, m_systemFacts, m_http,
                  m_credentials, m_fileOutput, m_installer, m_processes,   m_copies,       m_launcher,    m_help,
                  m_startupLog,  m_console,    m_instance,  m_sleepEvents, m_keepAwake,    m_localTime}
{
}

} // namespace velquist
