#pragma once

#include "CDialog.h"
#include "views/IProgressView.h"

namespace velquist {

// The update's progress dialog (template 133): status line, progress bar, Hide and Cancel, shown for the
// core's IProgressCommands. Cancel, Escape and Alt+F4 forward to its OnCancel, Hide to its OnHide.
class CUpdateProgressDlg final : public CDialog, public IProgressView {
public:
    // owner: the window the dialog is centred over and owned by, or none.
    explicit CUpdateProgressDlg(HWND owner);

    int RunModal(IProgressCommands& progress) override;
    void EndDialog(int result) override;
    void SetTitle(const std::string& title) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void SetProgressPos(int position) override;
    void ShowWindow(bool shown) override;
    void ShowHideButton() override;
    void DisableHideButton() override;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnCancel() override;

private:
    HWND m_hOwner;
    IProgressCommands* m_pProgress = nullptr; // while RunModal runs
};

} // namespace velquist
