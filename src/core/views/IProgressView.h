#pragma once

#include <string>

namespace velquist {

// The progress dialog: status line, progress bar, Hide and Cancel. The dialog forwards its Cancel button,
// Escape and close box to CInternetUpdate::OnCancel and ends at once; Hide only hides the window.
// Called on the GUI thread only; the retrieval worker reaches it through CProgressRelay.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0; // 0..10000
    virtual void ShowAgain() = 0; // visible again after Hide
    virtual void DisableHide() = 0;
    virtual void Close() = 0; // the retrieval is over: the dialog ends
};

} // namespace velquist
