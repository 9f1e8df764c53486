#pragma once

#include "settings/CSettings.h"

#include <string>

namespace velquist {

class ICredentialProtector;
class IProxyCredentialsView;
class IRegistryStore;

// Holder of the proxy credentials the update engine sends, kept per user in the proxy key in the protected
// form; asks the user (the proxy credentials dialog) when a half is missing or the pair was refused.
class CProxyAuthenticate {
public:
    // Results of GetProxyCredentials.
    static constexpr int kReused = 0; // stored pair reused, or the dialog ended with OK or Enter
    static constexpr int kCancelled = 1; // the dialog's Cancel button: the request is to be abandoned
    static constexpr int kDismissed = 2; // Escape or the close box: the held pair is sent as it is

    // store: where the pair is kept. prompt: the dialog, called on the thread of the request (the worker's
    // marshalling view in the program).
    CProxyAuthenticate(IRegistryStore& store, ICredentialProtector& protector, IProxyCredentialsView& prompt);

    // Fills m_proxyUsername and m_proxyPassword with the pair to send. bForget: the pair just sent was
    // refused, so the stored pair is erased and the user asked. Returns one of the results above, or -1
    // when the dialog cannot be shown. Calls never overlap.
    int GetProxyCredentials(bool bForget);

    const std::string& Username() const { return m_proxyUsername; }
    const std::string& Password() const { return m_proxyPassword; }

private:
    CSettings m_settings;
    ICredentialProtector& m_protector;
    IProxyCredentialsView& m_prompt;
    std::string m_proxyPassword;
    std::string m_proxyUsername;
};

} // namespace velquist
