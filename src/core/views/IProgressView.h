#pragma once

#include <string>

namespace velquist {

class CUpdateProgress;

// The update's progress dialog as a window shows it: no caption bar (its title names it), a status line, a
// progress bar, Hide (hidden until shown) and Cancel. It decides nothing: it forwards to the CUpdateProgress
// it runs OnInitDialog when it opens, OnCancel for Cancel, Escape and the close box, OnHide for Hide, and
// shows what it is told. Called on the GUI thread only.
class IProgressView {
public:
    virtual ~IProgressView() = default;

    // Shows the dialog modally, calling progress.OnInitDialog() first, until EndDialog; returns its result.
    virtual int RunModal(CUpdateProgress& progress) = 0;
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
