#pragma once

#include <string>

namespace velquist {

class IProgressCommands;

// The update's progress dialog as a window shows it: no caption bar (its title names it), a status line, a
// progress bar, Hide (hidden until shown) and Cancel. It decides nothing: it forwards to the IProgressCommands
// it runs and shows what it is told. Called on the GUI thread only.
class IProgressView {
public:
    virtual ~IProgressView() = default;

    // Shows the dialog modally, calling commands.OnInitDialog() first, until EndDialog; returns its result.
    virtual int RunModal(IProgressCommands& commands) = 0;
    virtual void EndDialog(int result) = 0;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The bar runs from 0 to maximum.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgressPos(int position) = 0;
    // Hides the window, or shows it again, while the run goes on.
    virtual void ShowWindow(bool shown) = 0;
    virtual void ShowHideButton() = 0;
    virtual void DisableHideButton() = 0;
};

} // namespace velquist
