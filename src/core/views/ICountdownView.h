#pragma once

#include <string>
#include <vector>

namespace velquist {

// What the countdown window needs besides its changing line.
struct CountdownLabels {
    std::string title; // never the application title, by which another copy's windows are found
    std::string abort;
    std::string postpone; // the button's own click postpones by kDefaultPostponeMinutes
    std::string powerNow;
    struct Choice {
        int minutes;
        std::string text;
    };
    std::vector<Choice> postponeChoices; // the button's menu
};

inline constexpr int kDefaultPostponeMinutes = 10;

// The small countdown window of the warning: one changing line, Abort (also Escape and closing
// the window), Postpone (a click
// postpones by kDefaultPostponeMinutes; its menu offers the labels' choices) and Power off now. It appears
// without taking the focus, on the main window's screen, above other windows where the system lets a program
// ask for that. It decides nothing: the main window that owns it forwards its buttons to the IMainWindowCommands it
// runs (OnCountdownAbort, OnPostpone(minutes), OnPowerOffNow).
class ICountdownView {
public:
    virtual ~ICountdownView() = default;
    virtual void ShowCountdown(const CountdownLabels& labels, const std::string& text) = 0;
    virtual void SetCountdownText(const std::string& text) = 0;
    virtual void HideCountdown() = 0;
    virtual bool IsCountdownShown() const = 0;
};

} // namespace velquist
