#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace velquist {

// The proxy credentials prompt, shown by CProxyAuthenticate: both boxes start empty. Its modal run returns
// 0 for OK or Enter, 1 for the Cancel button and 2 for Escape or the close box; the box texts are in
// m_editUsername and m_editPassword whichever way it ended.
class CProxyAuthenticateDlg final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kCancelButtonResult = 1;
    static constexpr int kDismissedResult = 2;

    explicit CProxyAuthenticateDlg(QWidget* parent = nullptr);

    void reject() override;

    QString m_editPassword;
    QString m_editUsername;

private:
    QLineEdit* m_usernameBox = nullptr;
    QLineEdit* m_passwordBox = nullptr;
};

} // namespace velquist
