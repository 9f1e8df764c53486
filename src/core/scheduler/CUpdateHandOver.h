#pragma once

#include "IUpdateCheck.h"
#include "update/CInternetUpdate.h"

#include <string>

namespace velquist {

class IMainWindowView;
class IMessageBox;
struct CServices;

// The main window's side of the update: the version text, the URL descriptors, the connection test, the
// check, the progress dialog and what its outcome means for the window.
class CUpdateHandOver final : public IUpdateCheck {
public:
    // publicKey: the key releases are signed with.
    CUpdateHandOver(const CServices& services, IMainWindowView& view, std::string publicKey);
    // Waits for a retrieval that a cancelled progress dialog left behind.
    ~CUpdateHandOver() override;

    void BeginCheck(Done done) override;
    void Cancel() override;

    CInternetUpdate& Engine() { return m_update; }

    // What the retrieval left behind, as the window reads it.
    static UpdateOutcome OutcomeOf(bool workerClosedDialog, bool cancelRequested, int result);

private:
    UpdateOutcome CheckForUpdate();

    const CServices& m_services;
    IMainWindowView& m_view;
    std::string m_strPublicKey;
    CInternetUpdate m_update;
    bool m_bCancelled = false;
};

} // namespace velquist
