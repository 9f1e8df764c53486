#pragma once

#include <optional>
#include <string>

namespace velquist {

class IGuiThread;
class IMessageBox;

// The windows of the web update as the core sees them. Every call of these views is made on the GUI thread;
// a front end implements them as plain modal dialogs. Workers reach them through CGuiThreadViews, which
// posts each call to the GUI thread and waits for the answer.

// The progress dialog: status line, progress bar, Hide and Cancel. The dialog forwards its Cancel button,
// Escape and close box to CInternetUpdate::OnCancel and ends at once; Hide only hides the window.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPos(int position) = 0; // 0..10000
    virtual void ShowAgain() = 0; // visible again after Hide
    virtual void DisableHide() = 0;
    virtual void Close() = 0; // the retrieval is over: the dialog ends
};

// The texts of the two-button Install-or-Save dialog; the defaults are those of a dialog given none.
struct InstallSaveTexts {
    std::string firstButton = "Install";
    std::string secondButton = "OK";
    std::string message = "Update Retrieved";
};

// The two-button dialog, used for "download it now?" (Yes/No) and for Install or Save As.
class IInstallSaveView {
public:
    virtual ~IInstallSaveView() = default;
    // 1 for the first button or Enter, 0 for the second button or Escape, -1 when it cannot be shown.
    virtual int RunInstallSave(const InstallSaveTexts& texts) = 0;
};

// The system's Save As dialog, as the save-path chooser sets it up.
struct SaveFileRequest {
    std::string title;
    std::string filterName; // e.g. "All Files (*.exe)"
    std::string filterPattern; // e.g. "*.exe"
    std::string defaultSuffix; // appended to a name typed without one; empty for none
};

class ISaveFileView {
public:
    virtual ~ISaveFileView() = default;
    // Starts at startPath (folder and suggested name); an existing file is chosen without an overwrite
    // question. The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath)
        = 0;
};

// What the proxy credentials dialog gave back: its end code and the box texts, whichever way it ended.
struct ProxyCredentialsAnswer {
    int result = -1; // 0 OK or Enter, 1 its Cancel button, 2 Escape or the close box, -1 not shown
    std::string username;
    std::string password;
};

class IProxyCredentialsView {
public:
    virtual ~IProxyCredentialsView() = default;
    // The dialog with both boxes empty.
    virtual ProxyCredentialsAnswer RunProxyCredentials() = 0;
};

class IApplicationWindows {
public:
    virtual ~IApplicationWindows() = default;
    // Asks every window bearing the application title to close (another copy of the program included).
    // True when at least one was asked.
    virtual bool CloseApplicationWindows() = 0;
};

// The update's dialogs of one front end.
class IUpdateDialogs : public IInstallSaveView,
                       public ISaveFileView,
                       public IProxyCredentialsView,
                       public IApplicationWindows { };

// What the update engine shows through; each outlives the engine.
struct UpdateViews {
    IGuiThread& gui;
    IMessageBox& boxes;
    IUpdateDialogs& dialogs;
};

} // namespace velquist
