#pragma once

#include "IScheduleListener.h"
#include "ITrigger.h"
#include "ResumePolicy.h"
#include "Schedule.h"
#include "ShutdownWarning.h"
#include "base/Lifetime.h"
#include "ports/IInstanceChannel.h"

#include <array>
#include <memory>
#include <ostream>
#include <string>

namespace velquist {

class CSettings;
struct CServices;

// The schedule: its trigger and action, the watch over the clocks and sleep with the resume policy, the warning
// and its countdown, and the commands of other starts. It holds no view; it speaks to the outside through the
// services and one listener.
class CScheduleSession final : private IShutdownWindow {
public:
    // The session's timers (the listener runs them).
    enum TimerId { kScheduleTimer = 1, kShutdownTimer = 2, kCountdownTimer = 3 };
    static constexpr int kScheduleTimerMs = 10000;
    // The countdown window's line, only while it is shown.
    static constexpr int kCountdownTimerMs = 1000;

    CScheduleSession(const CServices& services, CSettings& settings, IScheduleListener& listener, std::string appTitle);
    ~CScheduleSession() override;
    CScheduleSession(const CScheduleSession&) = delete;
    CScheduleSession& operator=(const CScheduleSession&) = delete;

    // Once the window is up: the remembered action, the icon, the first status line, and the question which
    // actions the system can carry out.
    void Open();
    // Starts a schedule when the trigger's moment passes the start check; a refusal changes nothing.
    StartCheck Start(std::unique_ptr<ITrigger> trigger, PowerAction action);
    // The Stop button.
    void Stop();
    // The program ends: no action follows, and the icon goes.
    void Close();
    void OnTimer(int id);
    // The machine is about to sleep (true) or has woken (false).
    void OnSleep(bool sleeping);
    void OnTrayEvent(NoticeEvent event) { m_shutdown.OnTrayEvent(event); }
    // The user chose another action while no schedule runs.
    void ChooseAction(PowerAction action);
    // The countdown window's buttons.
    void AbortCountdown();
    void PostponeCountdown(int minutes) override;
    // The countdown's "now" button.
    void ActNow();

    // A command handed over by a later start (or this one's command line): carried out as the window's buttons
    // would, with the outcome in the reply instead of a message box.
    InstanceReply OnCommand(const InstanceCommand& command);
    // The run's log, where a missed schedule is noted; none when nullptr.
    void SetRunLog(std::ostream* log) { m_runLog = log; }

    bool IsTimerRunning() const { return m_bTimerRunning; }
    bool IsCountingDown() const { return m_bCountingDown; }
    // The moment that will fire (0 before the first schedule).
    std::time_t Moment() const { return m_tMoment; }
    PowerAction Action() const { return m_shutdown.Action(); }
    const std::string& Status() const { return m_strStatus; }
    CShutdownWarning& Shutdown() { return m_shutdown; }

private:
    void BeginSchedule(std::unique_ptr<ITrigger> trigger);
    void EndSchedule();
    StartCheck Check(const ITrigger& trigger) const;
    // The action, at once: the countdown's end, or no warning at all.
    void Act();
    InstanceReply StartFromCommand(const InstanceCommand& command);
    InstanceReply Postpone(int seconds);
    InstanceReply StatusReply() const;
    void OnAvailability(PowerAction action, const ActionAvailability& availability);
    void StartShutdownWarning();
    void CheckSchedule();
    void OnTriggerFired();
    void OnCountdownTick();
    void OnShutdownTick();
    // Ends the countdown's own pieces (timers, window, notice) without changing the schedule.
    void EndCountdown();
    void EndAsMissed(MissCause cause);
    void BeginWatch();
    void EndWatch();
    void UpdateTip();
    ClockReading ReadClocks() const;
    // No schedule to act on: none runs, or its request has been made.
    bool HasSchedule() const;

    // The countdown's view of the window.
    void SetShutdownTimer(int periodMs) override;
    void KillShutdownTimer() override;
    void SetStatus(const std::string& text) override;
    void ShowWindow(bool foreground) override;
    void StopTimer() override;
    void ShowCountdownWindow() override;
    void ScheduleDone() override;

    const CServices& m_services;
    CSettings& m_settings;
    IScheduleListener& m_listener;
    std::string m_strAppTitle;
    std::unique_ptr<ITrigger> m_trigger;
    bool m_bTimerRunning = false;
    // The trigger's moment as last read, kept as the instant it is.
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
    std::string m_strStatus;
    CShutdownWarning m_shutdown;
    std::array<ActionAvailability, kAllActions.size()> m_availability {};
    CLifetime m_life; // lets an answer that arrives after this object is gone find nobody
};

} // namespace velquist
