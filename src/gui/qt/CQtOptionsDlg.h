#pragma once

#include "views/IOptionsView.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velquist {

// The Options dialog over Qt Widgets; the core decides what it shows and stores.
class CQtOptionsDlg final : public QDialog, public IOptionsView {
    Q_OBJECT

public:
    explicit CQtOptionsDlg(QWidget* parent = nullptr);
    ~CQtOptionsDlg() override;

    int RunModal(IOptionsCommands& dialog) override;
    void EndDialog(bool ok) override;
    std::string EditText() const override;
    void SetEditText(const std::string& text) override;
    bool IsChecked() const override;
    void SetChecked(bool checked) override;
    bool IsCloseProgramsChecked() const override;
    void SetCloseProgramsChecked(bool checked) override;
    void EnableSeconds(bool enabled) override;
    void FocusEditText() override;
    void FocusOk() override;
    bool IsOptionChecked(OptionBox box) const override;
    void SetOptionChecked(OptionBox box, bool checked) override;

    // Connects the dialog to its logic and runs the opening, without a modal loop (tests drive it).
    void Attach(IOptionsCommands& dialog);

private:
    template<class Handler> void Forward(Handler handler);

    IOptionsCommands* m_pDialog = nullptr;
    QCheckBox* m_closePrograms = nullptr;
    QCheckBox* m_checkWarn = nullptr;
    QLineEdit* m_editBox = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QCheckBox* m_keepAwake = nullptr;
    QCheckBox* m_showCountdown = nullptr;
};

} // namespace velquist
