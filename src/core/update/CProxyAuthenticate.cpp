#include "CProxyAuthenticate.h"

#include "CredentialForms.h"
#include "UpdateViews.h"
#include "settings/Registry.h"

#include <vector>

namespace velquist {

namespace {

// A stored value read whole: an earlier-form value may hold zero bytes, so only trailing zeros are dropped.
std::string ReadStoredCredential(std::string_view name)
{
    std::vector<char> buffer(kPathBufferSize, '\0');
    ReadRegistryValue(kProxyKey, name, buffer.data(), buffer.size());
    std::size_t length = buffer.size();
    while (length > 0 && buffer[length - 1] == '\0') {
        --length;
    }
    return std::string(buffer.data(), length);
}

} // namespace

CProxyAuthenticate::CProxyAuthenticate(ICredentialProtector& protector, IProxyCredentialsView& prompt)
    : m_protector(protector), m_prompt(prompt)
{
}

int CProxyAuthenticate::GetProxyCredentials(bool bForget)
{
    int result = kReused;
    if (bForget) {
        m_proxyUsername.clear();
        m_proxyPassword.clear();
        WriteRegistryText(kProxyKey, kProxyPassword, "");
        WriteRegistryText(kProxyKey, kProxyUsername, "");
    }
    const std::string storedUsername = ReadStoredCredential(kProxyUsername);
    const std::string storedPassword = ReadStoredCredential(kProxyPassword);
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
            WriteRegistryText(kProxyKey, kProxyPassword, *protectedPassword);
            WriteRegistryText(kProxyKey, kProxyUsername, *protectedUsername);
        }
    }
    return result;
}

} // namespace velquist
