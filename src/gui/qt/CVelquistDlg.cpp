/*
 * Runs the main window, from choosing a moment to the shutdown countdown. Start checks the
 * pickers, arms a polling timer and hides the window; once the moment has arrived, m_shutdown
 * takes over and works back on the window through the status, show and shutdown-timer calls.
 * OnTimer sorts out the three timers, and m_bTimerRunning stays set when the schedule hands over
 * to the countdown. Apart from this, a one-time update check runs soon after opening if m_update
 * is set. Closing sets m_closing first, so that nested dialogs which then return open nothing
 * more.
 */
#include "CVelquistDlg.h"

#include "CAboutDlg.h"
#include "CQtTrayIcon.h"
#include "HelpDocument.h"
#include "VelquistConfig.h"
#include "gui/qt/CUpdateProgressDlg.h"
#include "ports/IFileSystem.h"
#include "ports/IMessageBox.h"
#include "ports/INetworkState.h"
#include "scheduler/HelpTargets.h"
#include "scheduler/Schedule.h"
#include "settings/Version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velquist {

namespace {

// An invalid date becomes an empty CivilDate; 30 September 2026 becomes {2026, 9, 30}.
CivilDate ToCivil(const QDate& date)
{
    if (!date.isValid()) {
        return {};
    }
    return {date.year(), date.month(), date.day()};
}

} // namespace

// A null clock selects the window's own m_systemClock and a null tray an own CQtTrayIcon. Objects
// passed in are kept as plain pointers, so they must outlive the window. The order of the body
// matters: m_shutdown needs the tray, and OnInitDialog uses the timers, the pickers and
// m_shutdown, so it comes last.
CVelquistDlg::CVelquistDlg(const IClock* clock, QWidget* parent, ITrayIcon* tray)
    : QDialog(parent), m_pClock(clock != nullptr ? clock : &m_systemClock),
      m_hIcon(QStringLiteral(":/icons/velquist.png")), m_options(this)
{
    setObjectName(QStringLiteral("VelquistMainWindow"));
    setWindowTitle(QStringLiteral("Velquist"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    BuildMenu(menuBar);
    layout->setMenuBar(menuBar);

    // Laid out as the dialog template: date, time, Start, Stop on one row, the status line below.
    auto* row = new QHBoxLayout;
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
    // Qt writes the zone as "t", so "h:mm:ss AP t" becomes "h:mm:ss AP" once the space left over
    // is trimmed.
    timeFormat.remove(QLatin1Char('t'));
    m_timePicker->setDisplayFormat(timeFormat.trimmed());
    m_timePicker->setAlignment(Qt::AlignRight);

    m_startButton = new QPushButton(QStringLiteral("&Start Timer"), this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setFocusPolicy(Qt::ClickFocus);
    m_startButton->setAutoDefault(false);
    m_stopButton = new QPushButton(QStringLiteral("Stop Timer"), this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setAutoDefault(false);

    row->addWidget(m_datePicker, 2);
    row->addWidget(m_timePicker, 1);
    row->addWidget(m_startButton);
    row->addWidget(m_stopButton);
    layout->addLayout(row);

    // This text is replaced by OnInitDialog before the constructor returns.
    m_statusLine = new QLabel(QStringLiteral("Static"), this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    layout->addWidget(m_statusLine);
    // The window keeps to the size its contents ask for: the user cannot resize it, and a longer
    // status text can widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order of the template: time picker, Stop, date picker (Start has no tab stop).
    setTabOrder(m_timePicker, m_stopButton);
    setTabOrder(m_stopButton, m_datePicker);

    // The number is both the index in m_timers and the TimerId value, so the enumerators must keep
    // to 0, 1 and 2.
    for (int id = 0; id < 3; ++id) {
        m_timers[id] = new QTimer(this);
        connect(m_timers[id], &QTimer::timeout, this, [this, id] { OnTimer(static_cast<TimerId>(id)); });
    }
    // The schedule timer alone repeats, since it polls. A countdown gets one tick for each
    // SetShutdownTimer call and must ask again for the next.
    m_timers[kUpdateTimer]->setSingleShot(true);
    m_timers[kShutdownTimer]->setSingleShot(true);

    connect(m_startButton, &QPushButton::clicked, this, &CVelquistDlg::OnStartTimer);
    connect(m_stopButton, &QPushButton::clicked, this, &CVelquistDlg::OnStopTimer);

    if (tray == nullptr) {
        m_ownTray = std::make_unique<CQtTrayIcon>(m_hIcon, BuildTrayMenu());
        tray = m_ownTray.get();
    }
    m_pTray = tray;
    IShutdownWindow& window = *this;
    m_shutdown = std::make_unique<CShutdownWarning>(window, *m_pTray, config::kAppTitle);

    OnInitDialog();
}

CVelquistDlg::~CVelquistDlg()
{
    m_update.reset(); // ends a check or retrieval still running, at once
    // Ended here, while the tray and the window it refers to still exist.
    m_shutdown.reset();
}

void CVelquistDlg::BuildMenu(QMenuBar* menuBar)
{
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    auto add = [this](QMenu* menu, const char* name, const QString& text, void (CVelquistDlg::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add(help, "actionHelpDocument", QStringLiteral("Help Document"), &CVelquistDlg::OnHelpDocument);
    add(help, "actionDonate", QStringLiteral("Donate"), &CVelquistDlg::OnDonate);
    add(help, "actionBugReport", QStringLiteral("Send Bug Report"), &CVelquistDlg::OnBugReport);
    add(help, "actionFeatureRequest", QStringLiteral("Send Feature Request"), &CVelquistDlg::OnFeatureRequest);
    help->addSeparator();
    add(help, "actionAbout", QStringLiteral("About Velquist"), &CVelquistDlg::OnAbout);
    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    add(tools, "actionOptions", QStringLiteral("Options"), &CVelquistDlg::OnOptions);
}

// The window manager's system menu cannot be extended; the icon's menu carries its About item instead.
QMenu* CVelquistDlg::BuildTrayMenu()
{
    // The window owns the menu as its parent; QSystemTrayIcon does not take ownership of a context
    // menu.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* about = menu->addAction(QStringLiteral("&About Velquist..."));
    about->setObjectName(QStringLiteral("actionTrayAbout"));
    connect(about, &QAction::triggered, this, &CVelquistDlg::OnAbout);
    return menu;
}

void CVelquistDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    setWindowTitle(QString::fromUtf8(config::kAppTitle));
    // The check waits 200 ms and for a running event loop. The constructor leaves m_update unset,
    // so it has to be supplied before this single tick, or the run goes without a check.
    m_timers[kUpdateTimer]->start(200);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_pClock->Now());
    m_datePicker->setDate(now.date());
    // The suggestion lies one minute ahead: at 14:05:20 the picker offers 14:06:20. Both pickers
    // are filled from a single reading of the clock.
    m_timePicker->setDateTime(now.addSecs(60));
    m_timePicker->setEnabled(true);
    m_datePicker->setEnabled(true);
    m_shutdown->AddTrayIcon();
    m_strStatus = QStringLiteral("Choose the shutdown date and time then click 'Start Timer'");
    UpdateData();
}

void CVelquistDlg::UpdateData()
{
    m_statusLine->setText(m_strStatus);
}

bool CVelquistDlg::IsTimerActive(TimerId id) const
{
    return m_timers[id]->isActive();
}

// Joins the day of one picker with the time of the other. The time picker holds a full date and
// time, passed on as seconds since the epoch, while the day comes from the date picker. An invalid
// time counts as 0.
std::time_t CVelquistDlg::ChosenMomentFromPickers() const
{
    const QDateTime t = m_timePicker->dateTime();
    const std::time_t timeOfDay = t.isValid() ? static_cast<std::time_t>(t.toSecsSinceEpoch()) : 0;
    return ChosenMoment(ToCivil(m_datePicker->date()), timeOfDay);
}

void CVelquistDlg::OnStartTimer()
{
    const CivilDate date = ToCivil(m_datePicker->date());
    const std::time_t moment = ChosenMomentFromPickers();
    // Both refusals return before any state has changed, so the user can correct the pickers and
    // press Start again.
    switch (CheckStart(moment, date, m_pClock->Now())) {
    case StartCheck::DateRefused:
        MessageBoxes().Show("Error,  date chosen is earlier than the current date,", "Incorrect Date", MbButtons::Ok,
                            MbIcon::Error);
        return;
    case StartCheck::TimeRefused:
        MessageBoxes().Show("Error,  time chosen is earlier than the current time,", "Incorrect Time", MbButtons::Ok,
                            MbIcon::Error);
        return;
    case StartCheck::Accepted:
        break;
    }
    // The clock is read afresh every 10 seconds, so a changed system clock is taken into account.
    // An arrival between two ticks is noticed at the later one: with ticks at 13:59:57 and
    // 14:00:07, 14:00:00 is seen at 14:00:07.
    m_timers[kScheduleTimer]->start(10000);
    m_bTimerRunning = true;
    // The pickers are the only place where the chosen moment is kept, and each tick reads them
    // again. Left enabled, they would let an edit move the running schedule.
    m_timePicker->setEnabled(false);
    m_datePicker->setEnabled(false);
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(true);
    m_strStatus = QStringLiteral("Shutdown scheduled for specified time.");
    UpdateData();
    HideToTray();
}

void CVelquistDlg::OnStopTimer()
{
    // With nothing running, the status line keeps its text. During a countdown the flag is still
    // set, which is why both timers are stopped below.
    if (!m_bTimerRunning) {
        return;
    }
    m_timers[kShutdownTimer]->stop();
    m_timers[kScheduleTimer]->stop();
    m_bTimerRunning = false;
    m_timePicker->setEnabled(true);
    m_datePicker->setEnabled(true);
    m_startButton->setEnabled(true);
    m_stopButton->setEnabled(false);
    m_strStatus = QStringLiteral("Shutdown timer stopped as requested.");
    UpdateData();
}

void CVelquistDlg::OnTimer(TimerId id)
{
    switch (id) {
    case kUpdateTimer:
        OnUpdateTimer();
        break;
    case kScheduleTimer:
        if (HasArrived(ChosenMomentFromPickers(), ToCivil(m_datePicker->date()), m_pClock->Now())) {
            // Stopped first, so that a later tick cannot start a second warning. m_bTimerRunning
            // stays true, which lets Stop still end the countdown.
            m_timers[kScheduleTimer]->stop();
            StartShutdownWarning();
        }
        break;
    case kShutdownTimer:
        m_shutdown->OnShutdownTimer();
        break;
    }
}

void CVelquistDlg::OnUpdateTimer()
{
    m_timers[kUpdateTimer]->stop(); // once per run
    if (!m_update) {
        return;
    }
    std::string version;
    GetProgramVersionText(version);
    m_update->SetUrlDescriptors(VersionIntegerText(version));
    // Without a connection this run makes no check at all, as nothing starts the timer again.
    if (!NetworkState().IsConnected()) {
        return;
    }
    // The window goes on while the check waits for the server; the question comes when it has answered.
    m_update->BeginCheckForUpdate([this](bool wanted) {
        // The answer can arrive when the window is already closing; no dialog may open then.
        if (wanted && !m_closing) {
            RunUpdateDialog();
        }
    });
}

void CVelquistDlg::RunUpdateDialog()
{
    bool cancelled = false;
    {
        CUpdateProgressDlg progress(*m_update, this);
        progress.DoModal();
        cancelled = progress.CancelledByUser();
    }
    // The window may have been closed while the dialog's own loop ran, so the flag is read again
    // before any message appears.
    if (m_closing) {
        return;
    }
    if (cancelled) {
        MessageBoxes().Show("The download of the update was cancelled. Nothing was installed or saved.", std::string(),
                            MbButtons::Ok, MbIcon::Information);
        return;
    }
    switch (m_update->Result()) {
    case UpdateResult::InstallerStarted:
        // Queued, so that the close happens from the event loop after this method and the update
        // callback that led here have returned, as closing cancels m_update.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case UpdateResult::NothingSaved:
        MessageBoxes().Show("The file was not saved.  Cancel was chosen or an error occurred", std::string(),
                            MbButtons::Ok, MbIcon::None);
        break;
    case UpdateResult::NothingToReport:
    case UpdateResult::Failed:
    case UpdateResult::Cancelled:
        break;
    }
}

void CVelquistDlg::StartShutdownWarning()
{
    m_shutdown->StartShutdownWarning();
}

void CVelquistDlg::SetShutdownTimer(int periodMs)
{
    // Starting a timer that is already active restarts it with the new period, so ticks do not
    // pile up.
    m_timers[kShutdownTimer]->start(periodMs);
}

void CVelquistDlg::KillShutdownTimer()
{
    m_timers[kShutdownTimer]->stop();
}

void CVelquistDlg::SetStatus(const std::string& text)
{
    m_strStatus = QString::fromStdString(text);
    UpdateData();
}

void CVelquistDlg::ShowWindow(bool foreground)
{
    if (foreground) {
        // Clears only the minimised bit and keeps the other window states.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    if (foreground) {
        raise();
        activateWindow();
    }
}

void CVelquistDlg::StopTimer()
{
    OnStopTimer();
}

void CVelquistDlg::HideToTray()
{
    // Without a notification area nothing would bring a hidden window back: minimise it instead.
    if (m_pTray->IsTrayAvailable()) {
        hide();
    } else {
        showMinimized();
    }
}

void CVelquistDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Minimising turns into hiding when there is a tray. The work waits for the next turn of the
    // event loop, after this state change has been handled. Clearing the bit lets a later show()
    // bring back a normal window, and the state change it causes fails the isMinimized test, so
    // this does not repeat.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray->IsTrayAvailable()) {
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

void CVelquistDlg::OnClose()
{
    // Does not go through OnStopTimer, which would also change the status text and the buttons of
    // a window that is going away.
    if (m_bTimerRunning) {
        m_timers[kScheduleTimer]->stop();
        m_bTimerRunning = false;
    }
    // A countdown ends with the window: no power-off after a close.
    m_timers[kShutdownTimer]->stop();
    m_shutdown->RemoveTrayIcon();
}

void CVelquistDlg::closeEvent(QCloseEvent* event)
{
    // Closing ends the update's work and the dialogs open over the window, so that the program ends at once.
    m_closing = true;
    if (m_update) {
        m_update->Cancel();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        // Rejecting the modal dialogs lets the nested loops they run return. The window itself is
        // left out, as done() below finishes it.
        if (dialog != nullptr && dialog != this && dialog->windowModality() != Qt::NonModal) {
            dialog->reject();
        }
    }
    OnClose();
    event->accept();
    done(QDialog::Rejected); // also when hidden, so that the program ends
}

void CVelquistDlg::OnHelpDocument()
{
    DisplayHelpTopic(HelpTopicPath(ProgramPath()));
}

void CVelquistDlg::OnDonate()
{
    OpenShellTarget(DonationPage());
}

void CVelquistDlg::OnBugReport()
{
    OpenShellTarget(BugReportTarget());
}

void CVelquistDlg::OnFeatureRequest()
{
    OpenShellTarget(FeatureRequestTarget());
}

void CVelquistDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CVelquistDlg::OnOptions()
{
    // The same dialog object serves every opening, whereas the About dialog is built anew each
    // time.
    m_options.exec();
}

} // namespace velquist
