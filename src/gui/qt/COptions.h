#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velquist {

// The Options dialog: whether a warning countdown precedes the power-off, and how many seconds it lasts.
// Every opening reads the stored values afresh; only OK stores them.
class COptions final : public QDialog {
    Q_OBJECT

public:
    explicit COptions(QWidget* parent = nullptr);
    ~COptions() override;

    int exec() override;

    const QString& EditWarn() const { return m_editWarn; }

private:
    void OnInitDialog();
    void OnOK();
    void OnCheckWarn();
    void OnChangeEditWarn();
    void EnableSeconds();
    // The box's text into m_editWarn; false (after telling the user) when it is longer than the box allows.
    bool TakeEditWarn();

    QCheckBox* m_checkWarn = nullptr;
    QLineEdit* m_editBox = nullptr;
    QLabel* m_secondsLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QString m_editWarn;
};

} // namespace velquist
