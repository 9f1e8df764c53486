#pragma once

#include "IRetrievalProgress.h"
#include "views/IProgressCommands.h"

#include <string>

namespace velquist {

class CInternetUpdate;
class IProgressView;

// The title of the progress dialog, which has no caption bar: "<product> Updater".
std::string UpdaterTitle(const std::string& productName);

// The progress dialog's logic and state: its title, status line, bar position, whether it is hidden, and how
// it ended. DoModal runs it on a view; its opening hands it to the engine's retrieval and its end takes it
// back, so nothing reaches the view after DoModal has returned. The retrieval's calls arrive on the GUI thread.
class CUpdateProgress final : public IRetrievalProgress, public IProgressCommands {
public:
    explicit CUpdateProgress(CInternetUpdate& engine);
    CUpdateProgress(const CUpdateProgress&) = delete;
    CUpdateProgress& operator=(const CUpdateProgress&) = delete;

    // Runs the dialog on view until the retrieval closes it (IDCANCEL), the user cancels it (IDCANCEL), or
    // the opening fails with nothing started (IDOK).
    int DoModal(IProgressView& view);
    // True when the user, not the retrieval, ended the run.
    bool CancelledByUser() const { return m_bCancelled; }

    // The view's events.
    void OnInitDialog() override;
    void OnCancel() override; // Cancel, Escape or the close box: the retrieval ends at once without a word
    void OnHide() override; // the window goes, the retrieval goes on

    // The retrieval's requests.
    void SetStatusText(const std::string& text) override;
    void SetProgressPos(int position) override; // clamped to 0..kProgressRange
    void ShowAgain() override;
    void DisableHide() override;
    void Close() override;

    const std::string& Title() const { return m_strTitle; }
    const std::string& StatusText() const { return m_strStatus; }
    int Position() const { return m_nPosition; }
    bool Hidden() const { return m_bHidden; }

private:
    void End(int result);

    CInternetUpdate& m_engine;
    IProgressView* m_pView = nullptr; // set while DoModal runs
    std::string m_strTitle;
    std::string m_strStatus;
    int m_nPosition = 0;
    bool m_bHidden = false;
    bool m_bEnded = false;
    bool m_bCancelled = false;
};

} // namespace velquist
