#pragma once

#include <QDialog>

namespace velquist {

// The base of the update dialogs: a dialog painted in the button-face colour whose modal run goes on while
// it is hidden (QDialog::exec would end there), so that a download can run on behind a hidden window.
class CBaseDialog : public QDialog {
    Q_OBJECT

public:
    explicit CBaseDialog(QWidget* parent = nullptr);

    // Runs the dialog modally, centred over its parent, and returns the code given to done().
    int DoModal();

protected:
    // Prepares the dialog before it is first shown; false, or a call of done(), ends the run there.
    virtual bool OnInitDialog() { return true; }
    // Moves what the controls hold into the members; false keeps the dialog open on OK.
    virtual bool UpdateData() { return true; }
    void accept() override;

private:
    bool m_bEnded = false;
};

} // namespace velquist
