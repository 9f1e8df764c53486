#include "CLinuxServices.h"

#include "ports/ICredentialProtector.h"
#include "ports/IFileOutput.h"
#include "ports/IHttpClient.h"
#include "ports/IRegistryStore.h"
#include "update/SelfInstall.h"

namespace velquist {

CLinuxServices::CLinuxServices()
    : m_store(CIniRegistryStore::DefaultConfigDir()), m_credentials(CSodiumCredentialProtector::Settings {}),
      m_processes(),
      m_startupLog(m_files, m_systemFacts), m_services {m_store,        m_files,       m_clock,     m_powerOff,
                                                        m_networkState, m_systemFacts, m_http,      m_credentials,
                                                        m_fileOutput,   m_installer,   m_processes, m_launcher,
                                                        m_startupLog}
{
    // The update code still reaches these through its process-wide accessors.
    SetRegistryStore(&m_store);
    SetHttpClient(&m_http);
    SetCredentialProtector(&m_credentials);
    SetFileOutput(&m_fileOutput);
}

CLinuxServices::~CLinuxServices()
{
    SetFileOutput(nullptr);
    SetCredentialProtector(nullptr);
    SetHttpClient(nullptr);
    SetRegistryStore(nullptr);
}

} // namespace velquist
