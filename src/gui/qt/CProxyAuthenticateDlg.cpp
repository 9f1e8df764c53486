/*
 * Asks for a user name and password for the proxy. The text handlers copy each change of the boxes
 * into m_editUsername and m_editPassword, so both hold the current text however the dialog ends.
 * The end code tells the ways out apart: OK, the Cancel button, and Escape or the close box, which
 * arrive at reject().
 */
#include "CProxyAuthenticateDlg.h"

#include "UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velquist {

CProxyAuthenticateDlg::CProxyAuthenticateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProxyAuthenticateDialog"));
    setWindowTitle(UiText(TextId::ProxyTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* layout = new QGridLayout(this);
    auto* explanation = new QLabel(UiText(TextId::ProxyExplanation), this);
    explanation->setObjectName(QStringLiteral("explanationText"));
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    explanation->setMinimumWidth(270);
    layout->addWidget(explanation, 0, 0, 1, 2);

    m_usernameBox = new QLineEdit(this);
    m_usernameBox->setObjectName(QStringLiteral("usernameEdit"));
    m_passwordBox = new QLineEdit(this);
    m_passwordBox->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordBox->setEchoMode(QLineEdit::Password);
    auto* usernameLabel = new QLabel(UiText(TextId::ProxyUsername), this);
    usernameLabel->setBuddy(m_usernameBox);
    auto* passwordLabel = new QLabel(UiText(TextId::ProxyPassword), this);
    passwordLabel->setBuddy(m_passwordBox);
    layout->addWidget(usernameLabel, 1, 0);
    layout->addWidget(m_usernameBox, 1, 1);
    layout->addWidget(passwordLabel, 2, 0);
    layout->addWidget(m_passwordBox, 2, 1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(UiText(TextId::ProxyCancel), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Enter on OK even while Cancel has the focus.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(UiText(TextId::ProxyOk), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons, 3, 0, 1, 2);

    // Cancel stands to the left of OK but comes last with the Tab key.
    setTabOrder(m_usernameBox, m_passwordBox);
    setTabOrder(m_passwordBox, ok);
    setTabOrder(ok, cancel);
    m_usernameBox->setFocus();

    connect(m_usernameBox, &QLineEdit::textChanged, this, [this](const QString& text) { m_editUsername = text; });
    connect(m_passwordBox, &QLineEdit::textChanged, this, [this](const QString& text) { m_editPassword = text; });
    // OK ends with 0, which is also the value of QDialog::Rejected, so a caller must compare the
    // code itself and not test for Accepted.
    connect(ok, &QPushButton::clicked, this, [this] { done(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelButtonResult); });
}

// Overridden because QDialog::reject() would end with 0, the code OK uses here.
void CProxyAuthenticateDlg::reject()
{
    done(kDismissedResult);
}

} // namespace velquist
