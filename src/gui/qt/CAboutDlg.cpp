/*
 * Lays out the About box once, in the constructor: an icon beside two lines of text, with an OK
 * button below. The version line is kept in m_versionText, which both fills the label and answers
 * VersionText(). The child widgets belong to the dialog through their parent, so nothing here
 * deletes them.
 */
#include "CAboutDlg.h"

#include "views/AboutTexts.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace velquist {

CAboutDlg::CAboutDlg(const std::string& versionLine, QWidget* parent)
    : QDialog(parent), m_versionText(QString::fromStdString(versionLine))
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QString::fromUtf8(kAboutTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(QIcon(QStringLiteral(":/icons/velquist.png")).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("versionText"));
    m_versionLabel->setTextFormat(Qt::PlainText); // ampersands shown as they are

    auto* copyright = new QLabel(QStringLiteral("Copyright (C) Brellik Software. All rights reserved."), this);
    copyright->setObjectName(QStringLiteral("copyrightText"));
    copyright->setTextFormat(Qt::PlainText);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(m_versionLabel, 0, 1);
    layout->addWidget(copyright, 1, 1);
    layout->addWidget(ok, 2, 1, Qt::AlignRight);
    // Ties the window to the size its contents ask for, so the user cannot resize it, and it still
    // fits the version text set in the next line.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_versionLabel->setText(m_versionText);
}

} // namespace velquist
