/*
 * Shows a message with two buttons and turns the choice into the result of DoModal. The
 * constructor builds the controls with interface texts, and OnInitDialog replaces those with the
 * texts the setters stored, at the start of each run. A setter called while the dialog is up
 * therefore shows only in the next run.
 */
#include "CInstallSave.h"

#include "UiText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquist {

CInstallSave::CInstallSave(QWidget* parent) : CBaseDialog(parent)
{
    setObjectName(QStringLiteral("InstallSaveDialog"));
    // No caption bar and no system menu: a plain frame with a sunken edge.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    outer->addWidget(frame);

    auto* layout = new QVBoxLayout(frame);
    m_message = new QLabel(UiText(TextId::InstallSaveRetrieved), frame);
    m_message->setObjectName(QStringLiteral("messageText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setMinimumSize(215, 62);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_btnFirst = new QPushButton(UiText(TextId::InstallSaveInstall), frame);
    m_btnFirst->setObjectName(QStringLiteral("firstButton"));
    m_btnFirst->setDefault(true);
    m_btnSecond = new QPushButton(UiText(TextId::InstallSaveSaveAs), frame);
    m_btnSecond->setObjectName(QStringLiteral("secondButton"));
    // Without this, focus on the second button would make it the default, and Enter would press it
    // instead of the first.
    m_btnSecond->setAutoDefault(false);
    buttons->addWidget(m_btnFirst);
    buttons->addStretch();
    buttons->addWidget(m_btnSecond);
    layout->addLayout(buttons);
    setTabOrder(m_btnFirst, m_btnSecond);

    // Both buttons call done() directly, so accept() and its UpdateData() check take no part.
    connect(m_btnFirst, &QPushButton::clicked, this, [this] { done(1); });
    connect(m_btnSecond, &QPushButton::clicked, this, [this] { done(0); });
}

bool CInstallSave::OnInitDialog()
{
    m_message->setText(m_strText);
    m_btnFirst->setText(m_strFirstButton);
    m_btnSecond->setText(m_strSecondButton);
    m_message->setText(m_strMessage);
    m_btnFirst->show();
    // In a repeated run the focus may still be where the last one left it.
    m_btnFirst->setFocus();
    return true;
}

void CInstallSave::reject()
{
    done(0); // Escape is the second button's command
}

} // namespace velquist
