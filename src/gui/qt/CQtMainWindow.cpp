#include "CQtMainWindow.h"

#include "CAboutDlg.h"
#include "CQtTrayIcon.h"
#include "HelpDocument.h"
#include "gui/qt/CUpdateProgressDlg.h"
#include "scheduler/ActionTexts.h"
#include "views/AboutTexts.h"
#include "views/IMainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velquist {

namespace {

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

CQtMainWindow::CQtMainWindow(IHelpFiles& help, ITrayIcon* tray, std::function<void()> onEnd, QWidget* parent)
    : QDialog(parent), m_help(help), m_onEnd(std::move(onEnd)), m_hIcon(QStringLiteral(":/icons/velquist.png")),
      m_options(this), m_countdown(this)
{
    setObjectName(QStringLiteral("VelquistMainWindow"));
    setWindowIcon(m_hIcon);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    BuildMenu(menuBar);
    layout->setMenuBar(menuBar);

    // Laid out as the dialog template: action, date, time, Start, Stop on one row, the status line below.
    auto* row = new QHBoxLayout;
    m_actionBox = new QComboBox(this);
    m_actionBox->setObjectName(QStringLiteral("actionBox"));
    for (const PowerAction action : kAllActions) {
        const std::string_view label = ActionLabel(action);
        m_actionBox->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    }

    m_datePicker = new QDateEdit(this);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    m_datePicker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setAlignment(Qt::AlignRight);
    m_datePicker->setMinimumWidth(
        m_datePicker->fontMetrics().horizontalAdvance(QStringLiteral("Wednesday, 30 September 2026")) + 40);

    m_timePicker = new QDateTimeEdit(this);
    m_timePicker->setObjectName(QStringLiteral("timePicker"));
    // The locale's long time form, without a time-zone name.
    QString timeFormat = QLocale().timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    m_timePicker->setDisplayFormat(timeFormat.trimmed());
    // Only its time of day counts: read on a fixed day without a daylight-saving change, every time of day exists.
    m_timePicker->setTimeSpec(Qt::UTC);
    m_timePicker->setAlignment(Qt::AlignRight);

    m_startButton = new QPushButton(QStringLiteral("&Start Timer"), this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setFocusPolicy(Qt::ClickFocus);
    m_startButton->setAutoDefault(false);
    m_stopButton = new QPushButton(QStringLiteral("Stop Timer"), this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setAutoDefault(false);

    row->addWidget(m_actionBox);
    row->addWidget(m_datePicker, 2);
    row->addWidget(m_timePicker, 1);
    row->addWidget(m_startButton);
    row->addWidget(m_stopButton);
    layout->addLayout(row);

    m_statusLine = new QLabel(QStringLiteral("Static"), this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    layout->addWidget(m_statusLine);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order of the template: time picker, Stop, date picker (Start has no tab stop), with the action box
    // before the date picker, so that the time picker keeps the first focus and Shift+Tab from it still
    // reaches the date picker.
    setTabOrder(m_timePicker, m_stopButton);
    setTabOrder(m_stopButton, m_actionBox);
    setTabOrder(m_actionBox, m_datePicker);

    connect(m_actionBox, &QComboBox::activated, this, [this] { Forward(&IMainWindowCommands::OnActionChanged); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { Forward(&IMainWindowCommands::OnStartTimer); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { Forward(&IMainWindowCommands::OnStopTimer); });
    m_countdown.setWindowIcon(m_hIcon);
    connect(&m_countdown, &CQtCountdownWindow::AbortChosen, this,
            [this] { Forward(&IMainWindowCommands::OnCountdownAbort); });
    connect(&m_countdown, &CQtCountdownWindow::PostponeChosen, this,
            [this](int minutes) { Forward([minutes](IMainWindowCommands& d) { d.OnPostpone(minutes); }); });
    connect(&m_countdown, &CQtCountdownWindow::PowerOffNowChosen, this,
            [this] { Forward(&IMainWindowCommands::OnPowerOffNow); });

    QMenu* trayMenu = BuildTrayMenu();
    if (tray == nullptr) {
        m_ownTray = std::make_unique<CQtTrayIcon>(m_hIcon, trayMenu);
        tray = m_ownTray.get();
    }
    m_pTray = tray;
}

CQtMainWindow::~CQtMainWindow() = default;

template<class Handler> void CQtMainWindow::Forward(Handler handler)
{
    if (m_pDialog != nullptr) {
        std::invoke(handler, *m_pDialog);
    }
}

void CQtMainWindow::BuildMenu(QMenuBar* menuBar)
{
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    auto add = [this](QMenu* menu, const char* name, const QString& text, void (IMainWindowCommands::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { Forward(handler); });
    };
    add(help, "actionHelpDocument", QStringLiteral("Help Document"), &IMainWindowCommands::OnHelpDocument);
    add(help, "actionDonate", QStringLiteral("Donate"), &IMainWindowCommands::OnDonate);
    add(help, "actionBugReport", QStringLiteral("Send Bug Report"), &IMainWindowCommands::OnBugReport);
    add(help, "actionFeatureRequest", QStringLiteral("Send Feature Request"), &IMainWindowCommands::OnFeatureRequest);
    help->addSeparator();
    add(help, "actionAbout", QString::fromUtf8(kAboutTitle), &IMainWindowCommands::OnAbout);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    add(tools, "actionOptions", QStringLiteral("Options"), &IMainWindowCommands::OnOptions);
}

// The window manager's system menu cannot be extended; the icon's menu carries its About item instead.
QMenu* CQtMainWindow::BuildTrayMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* about = menu->addAction(QString::fromUtf8(kAboutMenuItem));
    about->setObjectName(QStringLiteral("actionTrayAbout"));
    connect(about, &QAction::triggered, this, [this] { Forward(&IMainWindowCommands::OnAbout); });
    return menu;
}

void CQtMainWindow::Attach(IMainWindowCommands& dialog)
{
    m_pDialog = &dialog;
    dialog.OnInitDialog();
}

int CQtMainWindow::RunModal(IMainWindowCommands& dialog)
{
    m_bVisibilityChosen = false;
    Attach(dialog);
    // The window's own loop: unlike QDialog::exec(), it goes on while the window hides itself to the tray.
    QEventLoop loop;
    m_pLoop = &loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    if (!m_bVisibilityChosen) {
        show(); // unless a schedule from the command line has already sent the window to its icon
    }
    loop.exec();
    m_pLoop = nullptr;
    for (const auto& entry : m_timers) {
        entry.second->stop();
    }
    m_countdown.HideCountdown();
    hide();
    m_pDialog = nullptr;
    return result();
}

void CQtMainWindow::EndModal()
{
    done(QDialog::Rejected); // also when hidden, so that the program ends
    if (m_pLoop != nullptr) {
        m_pLoop->quit();
    }
}

void CQtMainWindow::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void CQtMainWindow::SetStatusText(const std::string& text)
{
    m_statusLine->setText(QString::fromStdString(text));
}

void CQtMainWindow::EnableControl(MainControl control, bool enabled)
{
    switch (control) {
    case MainControl::TimePicker:
        m_timePicker->setEnabled(enabled);
        break;
    case MainControl::DatePicker:
        m_datePicker->setEnabled(enabled);
        break;
    case MainControl::StartButton:
        m_startButton->setEnabled(enabled);
        break;
    case MainControl::StopButton:
        m_stopButton->setEnabled(enabled);
        break;
    }
}

std::optional<ClockTime> CQtMainWindow::TimePickerTime() const
{
    const QTime time = m_timePicker->time();
    if (!time.isValid()) {
        return std::nullopt;
    }
    return ClockTime {time.hour(), time.minute(), time.second()};
}

void CQtMainWindow::SetTimePickerTime(const ClockTime& time)
{
    m_timePicker->setTime(QTime(time.hour, time.minute, time.second));
}

CivilDate CQtMainWindow::DatePickerDate() const
{
    const QDate date = m_datePicker->date();
    if (!date.isValid()) {
        return {};
    }
    return {date.year(), date.month(), date.day()};
}

void CQtMainWindow::SetDatePickerDate(const CivilDate& date)
{
    m_datePicker->setDate(QDate(date.year, date.month, date.day));
}

QTimer& CQtMainWindow::Timer(int id)
{
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this,
                [this, id] { Forward([id](IMainWindowCommands& d) { d.OnTimer(id); }); });
    }
    return *timer;
}

void CQtMainWindow::SetTimer(int id, int periodMs)
{
    Timer(id).start(periodMs);
}

void CQtMainWindow::KillTimer(int id)
{
    if (const auto found = m_timers.find(id); found != m_timers.end()) {
        found->second->stop();
    }
}

bool CQtMainWindow::IsTimerActive(int id) const
{
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

void CQtMainWindow::ShowWindow(WindowShow how)
{
    m_bVisibilityChosen = true;
    switch (how) {
    case WindowShow::Hide:
        // Withdrawn as it is: leaving the minimised state here would map the window again, and a window manager
        // that handles that request after the withdrawal leaves the window on screen. Showing it clears the state.
        hide();
        break;
    case WindowShow::Show:
        MapAgainOnWayland();
        show();
        break;
    case WindowShow::ShowForeground:
        MapAgainOnWayland();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        break;
    case WindowShow::Minimize:
        showMinimized();
        break;
    }
}

// A Wayland compositor minimises a window without telling the program (its own minimise button, or a request
// made earlier), so show() on a window that Qt believes shown would leave it off screen: it is mapped anew. Not
// while a dialog of the program runs: hiding the window would take that dialog down with it.
void CQtMainWindow::MapAgainOnWayland()
{
    if (OnWayland() && isVisible() && QApplication::activeModalWidget() == nullptr) {
        hide();
    }
}

bool CQtMainWindow::CanMinimize() const
{
    return !OnWayland();
}

PowerAction CQtMainWindow::SelectedAction() const
{
    return ActionFromStored(static_cast<std::uint32_t>(std::max(0, m_actionBox->currentIndex())));
}

void CQtMainWindow::SelectAction(PowerAction action)
{
    m_actionBox->setCurrentIndex(static_cast<int>(action));
}

void CQtMainWindow::SetActionAvailable(PowerAction action, bool available, const std::string& reason)
{
    const int index = static_cast<int>(action);
    if (auto* model = qobject_cast<QStandardItemModel*>(m_actionBox->model())) {
        if (QStandardItem* item = model->item(index)) {
            item->setEnabled(available);
        }
    }
    m_actionBox->setItemData(index, available ? QVariant() : QVariant(QString::fromStdString(reason)), Qt::ToolTipRole);
}

void CQtMainWindow::EnableActionBox(bool enabled)
{
    m_actionBox->setEnabled(enabled);
}

void CQtMainWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Hiding from inside the state change confuses some window managers: the core decides a moment later.
        // On Wayland the state is cleared at once (the compositor never reports it), so there this event decides.
        const bool minimized = OnWayland();
        QTimer::singleShot(0, this, [this, minimized] {
            if (minimized || isMinimized()) {
                Forward(&IMainWindowCommands::OnMinimize);
            }
        });
    }
}

void CQtMainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_onEnd) {
        m_onEnd();
        return;
    }
    Forward(&IMainWindowCommands::OnClose);
    // A dialog or message box still open would keep its own loop, and with it the program, running.
    const bool nestedLoop = QApplication::activeModalWidget() != nullptr;
    EndModal();
    if (nestedLoop) {
        QCoreApplication::exit(0);
    }
}

void CQtMainWindow::RunAbout(const std::string& versionLine)
{
    CAboutDlg about(versionLine, this);
    about.exec();
}

bool CQtMainWindow::DisplayHelpTopic(const std::string& topicPath)
{
    return velquist::DisplayHelpTopic(m_help, topicPath);
}

void CQtMainWindow::OpenShellTarget(const std::string& target)
{
    velquist::OpenShellTarget(target);
}

void CQtMainWindow::RunUpdateProgress(const std::function<void(IProgressView&)>& run)
{
    CUpdateProgressDlg window(this);
    run(window);
}

} // namespace velquist
