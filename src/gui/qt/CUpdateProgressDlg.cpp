#include "CUpdateProgressDlg.h"

#include "update/CInternetUpdate.h"
#include "views/IMessageBox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquist {

CUpdateProgressDlg::CUpdateProgressDlg(CInternetUpdate& engine, QWidget* parent) : CBaseDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("UpdateProgressDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint); // no caption bar; the window text names it
    auto* layout = new QVBoxLayout(this);
    m_statusLine = new QLabel(QStringLiteral("Checking for an update"), this);
    m_statusLine->setObjectName(QStringLiteral("statusText"));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setMinimumWidth(200);
    layout->addWidget(m_statusLine);
    layout->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 10000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    m_hideButton = new QPushButton(QStringLiteral("&Hide"), this);
    m_hideButton->setObjectName(QStringLiteral("hideButton"));
    m_hideButton->setAutoDefault(false);
    m_hideButton->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_hideButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_hideButton, &QPushButton::clicked, this, &CUpdateProgressDlg::OnHide);
    connect(m_cancelButton, &QPushButton::clicked, this, &CUpdateProgressDlg::reject);
}

CUpdateProgressDlg::~CUpdateProgressDlg()
{
    m_engine.DetachProgressView();
}

bool CUpdateProgressDlg::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(m_engine.Descriptors().m_productName + " Updater"));
    if (!m_engine.OnInitDialog(*this)) {
        done(IDOK);
        return false;
    }
    m_hideButton->show();
    return true;
}

void CUpdateProgressDlg::reject()
{
    m_cancelled = true;
    m_engine.OnCancel();
    done(IDCANCEL);
}

void CUpdateProgressDlg::Close()
{
    done(IDCANCEL);
}

void CUpdateProgressDlg::closeEvent(QCloseEvent* event)
{
    // The close box cancels.
    event->ignore();
    reject();
}

void CUpdateProgressDlg::SetStatusText(const std::string& text)
{
    m_statusLine->setText(QString::fromStdString(text));
}

void CUpdateProgressDlg::SetProgressPos(int position)
{
    m_progress->setValue(std::clamp(position, 0, 10000));
}

void CUpdateProgressDlg::ShowAgain()
{
    if (result() == 0 && !isVisible()) {
        show();
    }
}

void CUpdateProgressDlg::DisableHide()
{
    m_hideButton->setEnabled(false);
}

void CUpdateProgressDlg::OnHide()
{
    hide();
}

} // namespace velquist
