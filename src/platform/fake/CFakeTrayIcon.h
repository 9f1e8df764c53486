/*
 * Writes the add, balloon, close and remove calls as text lines to its own list and, when given
 * one, to an outside journal. The setters steer what the caller is told, and Fire passes an event
 * to the stored listener on the calling thread.
 */
#pragma once

#include "views/ITrayIcon.h"

#include <string>
#include <utility>
#include <vector>

namespace velquist {

// Records what the icon was asked to do, in order, and delivers events as the user would cause them.
class CFakeTrayIcon final : public ITrayIcon {
public:
    // journal: where each call is written as one line, e.g. "ShowTrayBalloon <title>|<text>|<ms>".
    explicit CFakeTrayIcon(std::vector<std::string>* journal = nullptr) : m_journal(journal) { }

    void SetListener(Listener listener) override { m_listener = std::move(listener); }
    bool IsTrayAvailable() const override { return m_bAvailable; }
    void AddTrayIcon(const std::string& tip) override
    {
        // Presence is set whatever m_bAvailable says. The tip goes into the line only; Tip()
        // reports what SetTip stored.
        Write("AddTrayIcon " + tip);
        m_bPresent = true;
    }
    bool ShowTrayBalloon(const std::string& title, const std::string& text, int timeoutMs) override
    {
        // The line is written before the answer, so a balloon that is turned down still shows in
        // Calls().
        Write("ShowTrayBalloon " + title + "|" + text + "|" + std::to_string(timeoutMs));
        return m_bNoticesWork;
    }
    void CloseTrayBalloon() override { Write("CloseTrayBalloon"); }
    void RemoveTrayIcon() override
    {
        Write("RemoveTrayIcon");
        m_bPresent = false;
    }
    void SetTip(const std::string& tip) override { m_tip = tip; }
    void SetBalloonAction(const std::string& label) override { m_action = label; }

    void Fire(TrayEvent event)
    {
        // Without a listener the event is dropped, not queued.
        if (m_listener) {
            m_listener(event);
        }
    }
    void SetAvailable(bool available) { m_bAvailable = available; }
    void SetNoticesWork(bool work) { m_bNoticesWork = work; }
    bool Present() const { return m_bPresent; }
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::string& Tip() const { return m_tip; }
    const std::string& Action() const { return m_action; }

private:
    void Write(const std::string& line)
    {
        m_calls.push_back(line);
        if (m_journal != nullptr) {
            m_journal->push_back(line);
        }
    }
    // Not owned, may be null, and must outlive the icon. Icons sharing one journal leave their
    // calls there in overall order.
    std::vector<std::string>* m_journal;
    std::vector<std::string> m_calls;
    Listener m_listener;
    std::string m_tip;
    std::string m_action;
    bool m_bAvailable = true;
    bool m_bNoticesWork = true;
    bool m_bPresent = false;
};

} // namespace velquist
