#pragma once

#include "settings/CSettings.h"

#include <string>

namespace velquist {

class ICredentialProtector;
class IProxyCredentialsView;
class IRegistryStore;

// Holder of the proxy credentials the update engine sends, kept per user in the proxy key in the protected
// form together with the proxy they belong to; asks the user (the proxy credentials dialog) when a half is
// missing, the pair was refused, or another proxy asks.
class CProxyAuthenticate {
public:
    // Results of GetProxyCredentials.
    static constexpr int kReused = 0; // stored pair reused, or the dialog ended with OK or Enter
    static constexpr int kCancelled = 1; // Cancel, Escape or the close box: the request is to be abandoned
    static constexpr int kDismissed = 2; // a view's answer for Escape or the close box; returned as kCancelled

    // store: where the pair is kept. prompt: the dialog, called on the thread of the request (the worker's
    // marshalling view in the program).
    CProxyAuthenticate(IRegistryStore& store, ICredentialProtector& protector, IProxyCredentialsView& prompt);

    // Fills m_proxyUsername and m_proxyPassword with the pair to send to proxy (host:port, the one that
    // asked). bForget: the pair just sent was refused, so the stored pair is erased and the user asked. The
    // stored pair is reused without a question only for the proxy it was stored for; a pair stored before
    // pairs were bound to a proxy is bound to the first proxy that asks. Returns kReused or kCancelled, or
    // -1 when the dialog cannot be shown. Calls never overlap.
    int GetProxyCredentials(bool bForget, const std::string& proxy);
    // Erases the stored pair and the held one.
    void ForgetStoredPair();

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
