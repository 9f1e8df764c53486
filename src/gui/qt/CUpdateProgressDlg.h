#pragma once

#include "CBaseDialog.h"

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velquist {

class CInternetUpdate;
class IProgressView;

// The update's progress dialog: status line, progress bar (0..10000), Hide and Cancel. It shows the state of
// a CInternetUpdate; the engine's worker drives it through View() from its own thread.
//
// Use: construct it over the main window, SetInitHandler with the opening steps (they may end the dialog with
// done()), then DoModal(). Cancel and Escape set the engine's cancel flag and end the run at once; View()->Close()
// frees the engine's transfer buffer and ends it the same way. Hide hides the window while the run goes on.
class CUpdateProgressDlg final : public CBaseDialog {
    Q_OBJECT

public:
    CUpdateProgressDlg(CInternetUpdate& engine, QWidget* parent = nullptr);
    ~CUpdateProgressDlg() override;

    // The steps run when the dialog opens, before it is first shown; false ends the run with IDOK. Afterwards
    // the status line shows the engine's StatusText(), when it has one.
    void SetInitHandler(std::function<bool(CUpdateProgressDlg&)> handler) { m_initHandler = std::move(handler); }

    // The view of this dialog for the engine; it stays valid after the dialog is gone.
    std::shared_ptr<IProgressView> View() const { return m_view; }

    // Shows the Hide button, which the dialog starts without.
    void ShowHideButton();

    // The cancel command (button 2 and Escape).
    void reject() override;

    // Handlers of the view's requests, on the GUI thread.
    void OnClose();
    void ApplyStatusText(const QString& text);
    void ApplyProgressPos(int position);
    void ShowAgain();
    void DisableHide();

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnHide();

    CInternetUpdate& m_engine;
    std::function<bool(CUpdateProgressDlg&)> m_initHandler;
    std::shared_ptr<IProgressView> m_view;
    QLabel* m_statusLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_hideButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace velquist
