#include "CProxyAuthenticate.h"

#include "CredentialForms.h"
#include "UpdateViews.h"

namespace velquist {

CProxyAuthenticate::CProxyAuthenticate(IRegistryStore& store, ICredentialProtector& protector,
                                       IProxyCredentialsView& prompt)
    : m_settings(store), m_protector(protector), m_prompt(prompt)
{
}

void CProxyAuthenticate::ForgetStoredPair()
{
    m_proxyUsername.clear();
    m_proxyPassword.clear();
    m_settings.WriteText(Setting::ProxyPassword, "");
    m_settings.WriteText(Setting::ProxyUsername, "");
    m_settings.WriteText(Setting::ProxyServer, "");
}

int CProxyAuthenticate::GetProxyCredentials(bool bForget, const std::string& proxy)
{
    if (bForget) {
        ForgetStoredPair();
    }
    // A value of the earlier form may hold zero bytes, so each is read whole.
    const std::string storedUsername = m_settings.ReadWholeText(Setting::ProxyUsername);
    const std::string storedPassword = m_settings.ReadWholeText(Setting::ProxyPassword);
    const std::string storedServer = m_settings.ReadText(Setting::ProxyServer);
    m_proxyUsername = UnprotectCredential(m_protector, storedUsername);
    m_proxyPassword = UnprotectCredential(m_protector, storedPassword);
    const bool storedForThisProxy = !proxy.empty() && (storedServer == proxy || storedServer.empty());
    if (!storedForThisProxy) {
        // Another proxy's pair is never sent here, not even half of it.
        m_proxyUsername.clear();
        m_proxyPassword.clear();
    }
    if (!m_proxyUsername.empty() && !m_proxyPassword.empty()) {
        if (storedServer.empty()) {
            m_settings.WriteText(Setting::ProxyServer, proxy);
        }
        return kReused;
    }

    const ProxyCredentialsAnswer answer = m_prompt.RunProxyCredentials();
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
            m_settings.WriteText(Setting::ProxyServer, proxy);
        }
    }
    // Escape and the close box mean what Cancel means: nothing is sent.
    return answer.result == kDismissed ? kCancelled : answer.result;
}

} // namespace velquist
