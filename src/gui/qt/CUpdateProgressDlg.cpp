/*
 * Shows how an update proceeds and passes the user's wishes to an IProgressCommands object, which
 * decides what follows. RunModal lends that object to the dialog for the length of the modal run,
 * and OnInitDialog lets it prepare the view. A request to cancel does not close anything by
 * itself: the window stays until EndDialog is called.
 */
#include "CUpdateProgressDlg.h"

#include "views/IProgressCommands.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquist {

CUpdateProgressDlg::CUpdateProgressDlg(QWidget* parent) : CBaseDialog(parent)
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
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    m_hideButton = new QPushButton(QStringLiteral("&Hide"), this);
    m_hideButton->setObjectName(QStringLiteral("hideButton"));
    // With auto-default off on both buttons, neither becomes the dialog's default button by taking
    // the focus.
    m_hideButton->setAutoDefault(false);
    // An explicit hide outlasts the showing of the parent, so the button appears only after
    // ShowHideButton.
    m_hideButton->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_hideButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_hideButton, &QPushButton::clicked, this, [this] {
        if (m_pProgress != nullptr) {
            m_pProgress->OnHide();
        }
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &CUpdateProgressDlg::reject);
}

int CUpdateProgressDlg::RunModal(IProgressCommands& progress)
{
    m_pProgress = &progress;
    const int result = DoModal();
    m_pProgress = nullptr;
    return result;
}

bool CUpdateProgressDlg::OnInitDialog()
{
    // Needs m_pProgress, which RunModal sets before it starts the dialog.
    m_pProgress->OnInitDialog();
    return true;
}

void CUpdateProgressDlg::reject()
{
    // The base class's reject() is deliberately not called, as it would end the dialog at once.
    // Outside RunModal the pointer is null and the request is dropped.
    if (m_pProgress != nullptr) {
        m_pProgress->OnCancel();
    }
}

void CUpdateProgressDlg::closeEvent(QCloseEvent* event)
{
    // The close box cancels.
    event->ignore();
    reject();
}

void CUpdateProgressDlg::EndDialog(int result)
{
    // done() ends the dialog without passing through reject(), which would only ask for a cancel
    // again.
    done(result);
}

void CUpdateProgressDlg::SetTitle(const std::string& title)
{
    setWindowTitle(QString::fromStdString(title));
}

void CUpdateProgressDlg::SetStatusText(const std::string& text)
{
    m_statusLine->setText(QString::fromStdString(text));
}

void CUpdateProgressDlg::SetProgressRange(int maximum)
{
    // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy indicator without a
    // position.
    m_progress->setRange(0, maximum);
}

void CUpdateProgressDlg::SetProgressPos(int position)
{
    m_progress->setValue(position);
}

void CUpdateProgressDlg::ShowWindow(bool shown)
{
    setVisible(shown);
}

void CUpdateProgressDlg::ShowHideButton()
{
    m_hideButton->show();
}

void CUpdateProgressDlg::DisableHideButton()
{
    m_hideButton->setEnabled(false);
}

} // namespace velquist
