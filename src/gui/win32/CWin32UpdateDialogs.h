#pragma once

#include "views/IUpdateDialogs.h"

namespace velquist {

// The update's dialogs in the Windows program, called on the GUI thread and owned by the window active there
// (the progress dialog).
class CWin32UpdateDialogs final : public IUpdateDialogs {
public:
    int RunInstallSave(const InstallSaveTexts& texts) override;
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override;
    ProxyCredentialsAnswer RunProxyCredentials() override;
    // Asks our own windows that bear the application title, and those of other copies of this very program
    // file, to close.
    bool CloseApplicationWindows(const std::string& title) override;
};

} // namespace velquist
