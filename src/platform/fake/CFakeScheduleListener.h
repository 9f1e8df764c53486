/*
 * Keeps the latest value of what it is told in public fields, so a test can drive a session and
 * then look at the outcome. No timer ever fires here: SetTimer and KillTimer only edit a map.
 * Calls without a field to hold them are accepted and dropped.
 */
#pragma once

#include "schedule/IScheduleListener.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velquist {

// Records what the schedule session shows: its timers, state, status line, the moment and action it shows, and
// its messages. There is a notification area, and notices are shown.
class CFakeScheduleListener final : public IScheduleListener {
public:
    // Setting an id again replaces its period: after SetTimer(1, 1000) and SetTimer(1, 500) the
    // map holds only 500 for id 1.
    void SetTimer(int id, int periodMs) override { m_timers[id] = periodMs; }
    void KillTimer(int id) override { m_timers.erase(id); }
    void OnStateChanged(bool running) override { m_bRunning = running; }
    void OnStatusText(const std::string& text) override { m_status = text; }
    void ShowMoment(std::time_t moment) override { m_shownMoment = moment; }
    void ShowAction(PowerAction action) override { m_shownAction = action; }
    void OnActionAvailability(PowerAction, const ActionAvailability&) override { }
    void ShowWindow(bool) override { }
    void HideWindow() override { }
    // Keeps the text alone, in call order; the other two arguments are not recorded.
    void ShowMessage(const std::string& text, const std::string&, MessageKind) override { m_messages.push_back(text); }
    // Answers from the flag that ShowCountdown and HideCountdown flip, so the caller sees its own
    // calls take effect.
    bool IsCountdownShown() const override { return m_bCountdown; }
    void ShowCountdown(PowerAction, const std::string&) override { m_bCountdown = true; }
    void HideCountdown() override { m_bCountdown = false; }
    bool HasNotificationArea() const override { return true; }
    void AddIcon(const std::string&) override { }
    void RemoveIcon() override { }
    void SetIconTip(const std::string& tip) override { m_tip = tip; }
    bool ShowNotice(const std::string&, const std::string&, int) override { return true; }
    void WithdrawNotice() override { }
    void SetNoticeAction(const std::string&) override { }

    bool HasTimer(int id) const { return m_timers.count(id) != 0; }

    std::map<int, int> m_timers;
    bool m_bRunning = false;
    bool m_bCountdown = false;
    std::string m_status;
    std::string m_tip;
    // Empty until the first ShowMoment, which tells "not shown yet" apart from a moment of zero.
    std::optional<std::time_t> m_shownMoment;
    std::optional<PowerAction> m_shownAction;
    std::vector<std::string> m_messages;
};

} // namespace velquist
