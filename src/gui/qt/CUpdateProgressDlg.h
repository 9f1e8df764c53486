#pragma once

#include "CBaseDialog.h"
#include "views/IProgressView.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velquist {

class CInternetUpdate;

// The update's progress dialog: status line, progress bar (0..10000), Hide and Cancel; the view through
// which the engine's retrieval shows itself. DoModal opens it and starts the retrieval (the engine's
// OnInitDialog); the retrieval ends it through Close(). Cancel, Escape and the close box tell the engine
// and end the run at once; Hide hides the window while the run goes on.
class CUpdateProgressDlg final : public CBaseDialog, public IProgressView {
    Q_OBJECT

public:
    explicit CUpdateProgressDlg(CInternetUpdate& engine, QWidget* parent = nullptr);
    ~CUpdateProgressDlg() override;

    // True when the user, not the retrieval, ended the run.
    bool CancelledByUser() const { return m_cancelled; }

    // The cancel command (button 2 and Escape).
    void reject() override;

    void SetStatusText(const std::string& text) override;
    void SetProgressPos(int position) override;
    void ShowAgain() override;
    void DisableHide() override;
    void Close() override;

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnHide();

    CInternetUpdate& m_engine;
    bool m_cancelled = false;
    QLabel* m_statusLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_hideButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace velquist
