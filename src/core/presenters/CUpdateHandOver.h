#pragma once

#include "IUpdateCheck.h"
#include "update/CInternetUpdate.h"

#include <memory>
#include <string>

namespace velquist {

class CUtilityClass;
class IMainWindowView;
struct CServices;

// The main window's side of the update: the version text, the URL descriptors, the connection test, the
// check on the engine's worker, the progress dialog and what its outcome means for the window.
class CUpdateHandOver final : public IUpdateCheck {
public:
    // views: the front end's windows of the update; publicKey: the key releases are signed with; utility: the
    // one utility object, whose profile section the update names and its save-path chooser reads.
    CUpdateHandOver(const CServices& services, IMainWindowView& view, UpdateViews views, std::string publicKey,
                    CUtilityClass& utility);
    // The engine ends and joins its worker at once, whatever the server does.
    ~CUpdateHandOver() override = default;

    void BeginCheck(Done done) override;
    void Cancel() override;

    CInternetUpdate& Engine() { return *m_update; }

    // What a run of the progress dialog left behind, as the window reads it.
    static UpdateOutcome OutcomeOf(bool cancelledByUser, UpdateResult result);

private:
    void OnCheckEnded(bool wanted, const Done& done);

    const CServices& m_services;
    IMainWindowView& m_view;
    std::unique_ptr<CInternetUpdate> m_update;
    bool m_bCancelled = false;
};

} // namespace velquist
