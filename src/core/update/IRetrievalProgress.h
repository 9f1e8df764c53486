#pragma once

#include <string>

namespace velquist {

// The progress bar's range: positions run from 0 to this.
inline constexpr int kProgressRange = 10000;

// The progress dialog as the download and the retrieval drive it: the status line, the bar's position in
// 0..kProgressRange, showing it again after Hide, disabling Hide, and its end. The retrieval worker reaches
// it through CProgressRelay; CUpdateProgress takes the calls on the GUI thread.
class IRetrievalProgress {
public:
    virtual ~IRetrievalProgress() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void ShowAgain() = 0; // visible again after Hide
    virtual void DisableHide() = 0;
    virtual void Close() = 0; // the retrieval is over: the dialog ends
};

} // namespace velquist
