#pragma once

#include "COptions.h"
#include "IUpdateCheck.h"
#include "ResumePolicy.h"
#include "ShutdownWarning.h"
#include "ports/IInstanceChannel.h"
#include "views/IMainWindowCommands.h"
#include "views/IMainWindowView.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace velquist {

class CSettings;
class IMessageBox;
struct CServices;

// The main window's logic: the start check and the arrival test over the two pickers, the window's states,
// timers and status texts, the warning countdown, the menu commands, and the hand-over to the update check at
// its first timer tick. A window (IMainWindowView) shows it and forwards the user's commands to it.
class CVelquistDlg final : public IMainWindowCommands, private IShutdownWindow {
public:
    // Timer ids and periods of the window.
    enum TimerId { kUpdateTimer = 0, kScheduleTimer = 1, kShutdownTimer = 2, kCountdownTimer = 3 };
    static constexpr int kUpdateTimerMs = 200;
    static constexpr int kScheduleTimerMs = 10000;
    // The countdown window's line, only while it is shown.
    static constexpr int kCountdownTimerMs = 1000;

    // update: the check run at the first tick of timer 0.
    CVelquistDlg(const CServices& services, CSettings& settings, IMainWindowView& view, IMessageBox& boxes,
                 std::unique_ptr<IUpdateCheck> update);
    ~CVelquistDlg() override;
    CVelquistDlg(const CVelquistDlg&) = delete;
    CVelquistDlg& operator=(const CVelquistDlg&) = delete;

    // Runs the window until it closes.
    int DoModal();

    // What the window forwards.
    void OnInitDialog() override;
    void OnStartTimer() override;
    void OnStopTimer() override;
    void OnTimer(int id) override;
    // The close box (and the program's end on a signal): no power-off follows.
    void OnClose() override;
    // The minimise button: the window hides instead, when an icon can bring it back.
    void OnMinimize() override;
    void OnHelpDocument() override;
    void OnDonate() override;
    void OnBugReport() override;
    void OnFeatureRequest() override;
    void OnAbout() override;
    void OnOptions() override;
    // The countdown window's buttons (Escape is Abort).
    void OnCountdownAbort() override;
    void OnPostpone(int minutes) override;
    void OnPowerOffNow() override;
    // The machine is about to sleep (true) or has woken (false).
    void OnSleep(bool sleeping);
    // The user chose another action in the action box.
    void OnActionChanged() override;

    // A command handed over by a later start (or the command line of this one): carried out as the window's
    // own buttons would, with the outcome in the reply instead of a message box.
    InstanceReply OnCommand(const InstanceCommand& command);
    // A command to carry out once the window is initialised; report receives its reply.
    // The run's log (the start-up log's stream), where a missed schedule is noted; none when nullptr.
    void SetRunLog(std::ostream* log) { m_runLog = log; }
    void SetInitialCommand(const InstanceCommand& command, std::function<void(const InstanceReply&)> report);

    bool IsTimerRunning() const { return m_bTimerRunning; }
    bool IsCountingDown() const { return m_bCountingDown; }
    std::time_t Moment() const { return m_tMoment; }
    const std::string& Status() const { return m_strStatus; }
    CShutdownWarning& Shutdown() { return m_shutdown; }

private:
    void UpdateData();
    void BeginSchedule();
    void EndSchedule();
    InstanceReply StartFromCommand(const InstanceCommand& command);
    InstanceReply Postpone(int seconds);
    InstanceReply StatusReply() const;
    void OnAvailability(PowerAction action, const ActionAvailability& availability);
    void EnableSchedule(bool idle);
    void HideToTray();
    void StartShutdownWarning();
    void CheckSchedule();
    void OnCountdownTick();
    void OnShutdownTick();
    // Ends the countdown's own pieces (timers, window, notice) without changing the schedule.
    void EndCountdown();
    void EndAsMissed(MissCause cause);
    void BeginWatch();
    void EndWatch();
    void UpdateTip();
    ClockReading ReadClocks() const;
    void OnUpdateTimer();
    void OnUpdateOutcome(UpdateOutcome outcome);
    std::time_t ChosenMomentFromPickers() const;
    void ShowMomentInPickers(std::time_t moment);

    // The countdown's view of the window.
    void SetShutdownTimer(int periodMs) override;
    void KillShutdownTimer() override;
    void SetStatus(const std::string& text) override;
    void ShowWindow(bool foreground) override;
    void StopTimer() override;
    void ShowCountdownWindow() override;
    void PostponeCountdown(int minutes) override;
    void ScheduleDone() override;
    // No schedule to act on: none runs, or its request has been made.
    bool HasSchedule() const;

    const CServices& m_services;
    CSettings& m_settings;
    IMainWindowView& m_view;
    IMessageBox& m_boxes;
    std::unique_ptr<IUpdateCheck> m_update;
    bool m_bTimerRunning = false;
    // The schedule's moment, fixed at Start and moved by a postponement.
    std::time_t m_tMoment = 0;
    std::ostream* m_runLog = nullptr;
    // The clocks at the last look, to tell a jump or an unannounced sleep.
    ClockReading m_lastReading;
    bool m_bSleptSinceLook = false;
    bool m_bWatching = false;
    bool m_bCountingDown = false;
    std::int64_t m_countdownEndMs = 0; // on the monotonic clock
    ClockReading m_countdownStart;
    std::string m_strTip;
    bool m_bClosing = false;
    std::string m_strStatus;
    COptions m_options;
    CShutdownWarning m_shutdown;
    std::array<ActionAvailability, kAllActions.size()> m_availability {};
    std::optional<InstanceCommand> m_initialCommand;
    std::function<void(const InstanceReply&)> m_reportInitial;
    // Lets an answer that arrives after this object is gone find nobody.
    std::shared_ptr<CVelquistDlg*> m_self;
};

} // namespace velquist
