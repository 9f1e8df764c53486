#pragma once

#include "views/IUpdateDialogs.h"

#include <string>

namespace velquist {

// The update's dialogs as Qt widgets, owned by the window that is modal at the time (the progress dialog).
// Called on the GUI thread.
class CQtUpdateDialogs final : public IUpdateDialogs {
public:
    // programPath: the program file whose other running copies are asked to close; this program's when empty.
    explicit CQtUpdateDialogs(std::string programPath = {});

    int RunInstallSave(const InstallSaveTexts& texts) override;
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override;
    ProxyCredentialsAnswer RunProxyCredentials() override;
    // Closes our own windows that bear the application title, then sends SIGTERM to other copies of the very
    // program file.
    bool CloseApplicationWindows(const std::string& title) override;

private:
    std::string m_programPath;
};

} // namespace velquist
