#pragma once

#include "CQtCountdownWindow.h"
#include "CQtOptionsDlg.h"
#include "views/IActionView.h"
#include "views/IMainWindowView.h"

#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QEventLoop;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace velquist {

class IHelpFiles;

// The main window over Qt Widgets: the two pickers, Start and Stop, the status line, the menus and the
// window timers. It shows what the core tells it and forwards every command and tick to its IMainWindowCommands.
class CQtMainWindow final : public QDialog, public IMainWindowView, public IActionView {
    Q_OBJECT

public:
    // help: the services' help files, through which the Help menu shows its document. tray: the
    // notification-area icon to use (tests give a fake); by default the desktop's own. onEnd: what the close box
    // does, the program's end, whatever dialog is open; without one it closes the window and ends every modal
    // loop.
    explicit CQtMainWindow(IHelpFiles& help, ITrayIcon* tray = nullptr, std::function<void()> onEnd = {},
                           QWidget* parent = nullptr);
    ~CQtMainWindow() override;

    int RunModal(IMainWindowCommands& dialog) override;
    void EndModal() override;
    void SetCaption(const std::string& caption) override;
    void SetStatusText(const std::string& text) override;
    void EnableControl(MainControl control, bool enabled) override;
    std::optional<ClockTime> TimePickerTime() const override;
    void SetTimePickerTime(const ClockTime& time) override;
    CivilDate DatePickerDate() const override;
    void SetDatePickerDate(const CivilDate& date) override;
    void SetTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void ShowWindow(WindowShow how) override;
    bool CanMinimize() const override;
    ITrayIcon& TrayIcon() override { return *m_pTray; }
    IOptionsView& OptionsView() override { return m_options; }
    ICountdownView& CountdownView() override { return m_countdown; }
    IActionView& ActionView() override { return *this; }
    PowerAction SelectedAction() const override;
    void SelectAction(PowerAction action) override;
    void SetActionAvailable(PowerAction action, bool available, const std::string& reason) override;
    void EnableActionBox(bool enabled) override;
    void RunAbout(const std::string& versionLine) override;
    bool DisplayHelpTopic(const std::string& topicPath) override;
    void OpenShellTarget(const std::string& target) override;
    void RunUpdateProgress(const std::function<void(IProgressView&)>& run) override;

    // Connects the window to dialog and runs its initialisation, without a modal loop (tests drive it).
    void Attach(IMainWindowCommands& dialog);
    bool IsTimerActive(int id) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu(QMenuBar* menuBar);
    QMenu* BuildTrayMenu();
    template<class Handler> void Forward(Handler handler);
    void MapAgainOnWayland();
    QTimer& Timer(int id);

    IHelpFiles& m_help;
    std::function<void()> m_onEnd;
    IMainWindowCommands* m_pDialog = nullptr;
    QIcon m_hIcon;
    QComboBox* m_actionBox = nullptr;
    QDateTimeEdit* m_timePicker = nullptr;
    QDateEdit* m_datePicker = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QLabel* m_statusLine = nullptr;
    std::map<int, QTimer*> m_timers; // by the core's timer id, each made at its first SetTimer
    QEventLoop* m_pLoop = nullptr;
    bool m_bVisibilityChosen = false; // the core showed or hid the window while it initialised
    std::unique_ptr<ITrayIcon> m_ownTray;
    ITrayIcon* m_pTray = nullptr;
    CQtOptionsDlg m_options;
    CQtCountdownWindow m_countdown;
};

} // namespace velquist
