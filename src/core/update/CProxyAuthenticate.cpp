#include "CProxyAuthenticate.h"

#include "CredentialForms.h"
#include "UpdateViews.h"

namespace velquist {

CProxyAuthenticate::CProxyAuthenticate(IRegistryStore& store, ICredentialProtector& protector,
                                       IProxyCredentialsView& prompt)
    : m_settings(store), m_protector(protector), m_prompt(prompt)
{
}

int CProxyAuthenticate::GetProxyCredentials(bool bForget)
{
    int result = kReused;
    if (bForget) {
        m_proxyUsername.clear();
        m_proxyPassword.clear();
        m_settings.WriteText(Setting::ProxyPassword, "");
        m_settings.WriteText(Setting::ProxyUsername, "");
    }
    // A value of the earlier form may hold zero bytes, so each is read whole.
    const std::string storedUsername = m_settings.ReadWholeText(Setting::ProxyUsername);
    const std::string storedPassword = m_settings.ReadWholeText(Setting::ProxyPassword);
    m_proxyUsername = UnprotectCredential(m_protector, storedUsername);
    m_proxyPassword = UnprotectCredential(m_protector, storedPassword);
    if (!m_proxyUsername.empty() && !m_proxyPassword.empty()) {
        return result;
    }

    const ProxyCredentialsAnswer answer = m_prompt.RunProxyCredentials();
    result = answer.result;
    const std::string& editUsername = answer.username;
    const std::string& editPassword = answer.password;
    if (!editUsername.empty() || !editPassword.empty()) {
        m_proxyUsername = editUsername;
        m_proxyPassword = editPassword;
        const auto protectedUsername = ProtectCredential(m_protector, m_proxyUsername);
        const auto protectedPassword = ProtectCredential(m_protector, m_proxyPassword);
        // Without the user's key nothing is stored: the pair is sent this time and asked for again next time.
        if (protectedUsername && protectedPassword) {
            m_settings.WriteText(Setting::ProxyPassword, *protectedPassword);
            m_settings.WriteText(Setting::ProxyUsername, *protectedUsername);
        }
    }
    return result;
}

} // namespace velquist
