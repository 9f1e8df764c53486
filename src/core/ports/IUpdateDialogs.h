#pragma once

#include <string>

namespace velquist {

// The texts of the two-button Install-or-Save dialog; the defaults are those of a dialog given none.
struct InstallSaveTexts {
    std::string firstButton = "Install";
    std::string secondButton = "OK";
    std::string message = "Update Retrieved";
};

// The system's Save As dialog, as the save-path chooser sets it up.
struct SaveFileRequest {
    std::string title;
    std::string filterName; // e.g. "All Files (*.exe)"
    std::string filterPattern; // e.g. "*.exe"
    std::string defaultSuffix; // appended to a name typed without one; empty for none
};

// The update's modal dialogs. Every call may come from any thread: an implementation shows the dialog on the
// GUI thread, owned by the window that is modal there, and blocks the caller until the user has answered.
class IUpdateDialogs {
public:
    virtual ~IUpdateDialogs() = default;

    // The Install-or-Save dialog: 1 for the first button or Enter, 0 for the second button or Escape,
    // -1 when it cannot be shown.
    virtual int RunInstallSave(const InstallSaveTexts& texts) = 0;

    // The Save As dialog, started at path (a full path: folder and suggested name). path goes out as the
    // chosen file. True when the user confirmed a name.
    virtual bool RunSaveFileDialog(const SaveFileRequest& request, std::string& path) = 0;

    // The proxy credentials dialog with both boxes empty. The box texts come out whichever way it ended.
    // 0 for OK or Enter, 1 for its Cancel button, 2 for Escape or the close box, -1 when it cannot be shown.
    virtual int RunProxyCredentials(std::string& username, std::string& password) = 0;

    // Asks every window bearing the application title to close (another copy of the program included) and
    // returns once our own have handled it. True when at least one was asked.
    virtual bool CloseApplicationWindows() = 0;
};

// The dialogs of the update; set at start-up (tests set their own). Until then no dialog can be shown.
IUpdateDialogs& UpdateDialogs();
void SetUpdateDialogs(IUpdateDialogs* dialogs);

// The progress dialog as the transfer drives it. Calls may come from any thread and return at once;
// they take effect on the GUI thread in the order made, and a burst of updates may show only its last state.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0; // 0..10000
    virtual void ShowAgain() = 0; // visible again after Hide
    virtual void DisableHide() = 0;
    virtual void Close() = 0; // ends the dialog through its close handling
};

} // namespace velquist
