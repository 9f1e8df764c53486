#include "CUpdateProgressDlg.h"

#include "update/CInternetUpdate.h"
#include "gui/qt/GuiThread.h"
#include "ports/IMessageBox.h"
#include "ports/IUpdateDialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace velquist {

namespace {

// Carries the worker's requests to the dialog on the GUI thread. Status and position updates are merged:
// at most one is queued at a time, it shows the latest state and it comes at most every kRefresh, so a fast
// transfer neither waits for the GUI nor keeps it busy repainting.
class CProgressViewProxy final : public IProgressView, public std::enable_shared_from_this<CProgressViewProxy> {
public:
    explicit CProgressViewProxy(CUpdateProgressDlg* dialog) : m_dialog(dialog) { }

    void SetStatusText(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_textChanged = true;
        ScheduleFlush();
    }
    void SetProgressPos(int position) override
    {
        std::lock_guard lock(m_mutex);
        if (position == m_position && !m_positionChanged) {
            return;
        }
        m_position = position;
        m_positionChanged = true;
        ScheduleFlush();
    }
    void ShowAgain() override
    {
        Post([](CUpdateProgressDlg& dialog) { dialog.ShowAgain(); });
    }
    void DisableHide() override
    {
        Post([](CUpdateProgressDlg& dialog) { dialog.DisableHide(); });
    }
    void Close() override
    {
        Post([](CUpdateProgressDlg& dialog) { dialog.OnClose(); });
    }

private:
    template<class F> void Post(F&& call)
    {
        // Pending updates go first, so that the dialog shows them before what follows.
        PostToGuiThread(QCoreApplication::instance(), [self = shared_from_this(), call = std::forward<F>(call)] {
            self->Flush();
            if (self->m_dialog) {
                call(*self->m_dialog);
            }
        });
    }

    static constexpr std::chrono::milliseconds kRefresh {30};

    void ScheduleFlush() // with m_mutex held
    {
        if (m_flushQueued || QCoreApplication::instance() == nullptr) {
            return;
        }
        m_flushQueued = true;
        const auto since = std::chrono::steady_clock::now() - m_lastFlush;
        const auto wait = since >= kRefresh ? std::chrono::milliseconds(0)
                                            : std::chrono::duration_cast<std::chrono::milliseconds>(kRefresh - since);
        PostToGuiThread(QCoreApplication::instance(), [self = shared_from_this(), wait] {
            if (wait.count() == 0) {
                self->Flush();
            } else {
                QTimer::singleShot(wait, QCoreApplication::instance(), [self] { self->Flush(); });
            }
        });
    }

    void Flush()
    {
        QString text;
        bool textChanged = false;
        int position = 0;
        bool positionChanged = false;
        {
            std::lock_guard lock(m_mutex);
            m_flushQueued = false;
            m_lastFlush = std::chrono::steady_clock::now();
            if (m_textChanged) {
                text = QString::fromStdString(m_text);
            }
            textChanged = std::exchange(m_textChanged, false);
            position = m_position;
            positionChanged = std::exchange(m_positionChanged, false);
        }
        if (!m_dialog) {
            return;
        }
        if (textChanged) {
            m_dialog->ApplyStatusText(text);
        }
        if (positionChanged) {
            m_dialog->ApplyProgressPos(position);
        }
    }

    QPointer<CUpdateProgressDlg> m_dialog; // used on the GUI thread only
    std::mutex m_mutex;
    std::string m_text;
    bool m_textChanged = false;
    int m_position = 0;
    bool m_positionChanged = false;
    bool m_flushQueued = false;
    std::chrono::steady_clock::time_point m_lastFlush;
};

} // namespace

CUpdateProgressDlg::CUpdateProgressDlg(CInternetUpdate& engine, QWidget* parent)
    : CBaseDialog(parent), m_engine(engine), m_view(std::make_shared<CProgressViewProxy>(this))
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

CUpdateProgressDlg::~CUpdateProgressDlg() = default;

bool CUpdateProgressDlg::OnInitDialog()
{
    if (m_initHandler && !m_initHandler(*this)) {
        done(IDOK);
        return false;
    }
    // The engine's status line as the opening steps left it; the worker's updates follow it.
    if (const std::string status = m_engine.StatusText(); !status.empty()) {
        ApplyStatusText(QString::fromStdString(status));
    }
    return true;
}

void CUpdateProgressDlg::ShowHideButton()
{
    m_hideButton->show();
}

void CUpdateProgressDlg::reject()
{
    m_engine.RequestCancel();
    done(IDCANCEL);
}

void CUpdateProgressDlg::OnClose()
{
    // Sent by the worker once it is done with the transfer buffer.
    m_engine.FreeTransferBuffer();
    reject();
}

void CUpdateProgressDlg::closeEvent(QCloseEvent* event)
{
    // A close from the window manager cancels; the worker may still be using the buffer.
    event->ignore();
    reject();
}

void CUpdateProgressDlg::ApplyStatusText(const QString& text)
{
    m_statusLine->setText(text);
}

void CUpdateProgressDlg::ApplyProgressPos(int position)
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
