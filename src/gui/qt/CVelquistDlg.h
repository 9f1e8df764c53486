#pragma once

#include "COptions.h"
#include "ports/IClock.h"
#include "ports/ITrayIcon.h"
#include "scheduler/ShutdownWarning.h"
#include "update/CInternetUpdate.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace velquist {

// The main window: the two pickers, Start and Stop, the status line, and the timers of a schedule.
class CVelquistDlg final : public QDialog, private IShutdownWindow {
    Q_OBJECT

public:
    // tray: the notification-area icon to use (tests give a fake); by default the desktop's own.
    explicit CVelquistDlg(const IClock* clock = nullptr, QWidget* parent = nullptr, ITrayIcon* tray = nullptr);
    ~CVelquistDlg() override;

    // Timer ids of the window.
    enum TimerId { kUpdateTimer = 0, kScheduleTimer = 1, kShutdownTimer = 2 };

    bool IsTimerRunning() const { return m_bTimerRunning; }
    const QString& Status() const { return m_strStatus; }
    bool IsTimerActive(TimerId id) const;

    void OnStartTimer();
    void OnStopTimer();
    void OnTimer(TimerId id);

    // The update engine; its check runs once, at the first tick of the update timer. Without one there is
    // no update check.
    void UseUpdateEngine(std::unique_ptr<CInternetUpdate> engine) { m_update = std::move(engine); }
    CInternetUpdate* Update() { return m_update.get(); }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void OnClose();
    void UpdateData();
    void HideToTray();
    void StartShutdownWarning();
    void OnUpdateTimer();
    void RunUpdateDialog();
    void OnHelpDocument();
    void OnDonate();
    void OnBugReport();
    void OnFeatureRequest();
    void OnAbout();
    void OnOptions();
    void BuildMenu(QMenuBar* menuBar);
    QMenu* BuildTrayMenu();

    // The countdown's view of the window.
    void SetShutdownTimer(int periodMs) override;
    void KillShutdownTimer() override;
    void SetStatus(const std::string& text) override;
    void ShowWindow(bool foreground) override;
    void StopTimer() override;
    std::time_t ChosenMomentFromPickers() const;

    CSystemClock m_systemClock;
    const IClock* m_pClock;
    QIcon m_hIcon;
    bool m_bTimerRunning = false;
    QDateTimeEdit* m_timePicker = nullptr;
    QDateEdit* m_datePicker = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QLabel* m_statusLine = nullptr;
    QString m_strStatus;
    QTimer* m_timers[3] = {};
    std::unique_ptr<ITrayIcon> m_ownTray;
    ITrayIcon* m_pTray = nullptr;
    std::unique_ptr<CShutdownWarning> m_shutdown;
    COptions m_options;
    std::unique_ptr<CInternetUpdate> m_update;
    bool m_closing = false;
};

} // namespace velquist
