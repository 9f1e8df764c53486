#pragma once

#include "CDialog.h"
#include "views/IProgressView.h"

namespace velquist {

class CInternetUpdate;

// The update's progress dialog (template 133): status line, progress bar 0..10000, Hide and Cancel; the view
// through which the engine's retrieval shows itself, called on the GUI thread. DoModal opens it and starts
// the retrieval (the engine's OnInitDialog); the retrieval ends it through Close(). Cancel, Escape and Alt+F4
// tell the engine and end the run at once; Hide hides the window while the run goes on.
class CUpdateProgressDlg final : public CDialog, public IProgressView {
public:
    explicit CUpdateProgressDlg(CInternetUpdate& engine);
    ~CUpdateProgressDlg() override;

    // True when the user, not the retrieval, ended the run.
    bool CancelledByUser() const { return m_bCancelled; }

    void SetStatusText(const std::string& text) override;
    void SetProgressPos(int position) override;
    void ShowAgain() override;
    void DisableHide() override;
    void Close() override;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnCancel() override;

private:
    CInternetUpdate& m_engine;
    bool m_bCancelled = false;
    bool m_bEnded = false;
};

} // namespace velquist
