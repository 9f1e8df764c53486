#pragma once

#include "CBaseDialog.h"
#include "views/IProgressView.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velquist {

// The update's progress dialog: status line, progress bar, Hide and Cancel, shown for the core's
// IProgressCommands. Cancel, Escape and the close box forward to its OnCancel, Hide to its OnHide.
class CUpdateProgressDlg final : public CBaseDialog, public IProgressView {
    Q_OBJECT

public:
    explicit CUpdateProgressDlg(QWidget* parent = nullptr);

    int RunModal(IProgressCommands& progress) override;
    void EndDialog(int result) override;
    void SetTitle(const std::string& title) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void SetProgressPos(int position) override;
    void ShowWindow(bool shown) override;
    void ShowHideButton() override;
    void DisableHideButton() override;

    // The cancel command (button 2 and Escape).
    void reject() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    IProgressCommands* m_pProgress = nullptr; // while RunModal runs
    QLabel* m_statusLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_hideButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace velquist
