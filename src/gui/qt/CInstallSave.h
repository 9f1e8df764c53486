#pragma once

#include "CBaseDialog.h"

#include <QString>

class QLabel;
class QPushButton;

namespace velquist {

// The two-button message dialog of the update: its modal run returns 1 for the first button or Enter,
// 0 for the second button or Escape. Captions and message are the caller's; a caller that sets none gets
// "Install", "OK" and "Update Retrieved".
class CInstallSave final : public CBaseDialog {
    Q_OBJECT

public:
    explicit CInstallSave(QWidget* parent = nullptr);

    void SetFirstButtonText(const QString& text) { m_strFirstButton = text; }
    void SetSecondButtonText(const QString& text) { m_strSecondButton = text; }
    void SetMessageText(const QString& text) { m_strMessage = text; }

    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    QString m_strFirstButton = QStringLiteral("Install");
    QString m_strSecondButton = QStringLiteral("OK");
    QString m_strMessage = QStringLiteral("Update Retrieved");
    QPushButton* m_btnFirst = nullptr;
    QPushButton* m_btnSecond = nullptr;
    QLabel* m_message = nullptr;
    QString m_strText;
};

} // namespace velquist
