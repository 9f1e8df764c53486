#pragma once

#include "views/IUpdateDialogs.h"

namespace velquist {

class IProgramCopies;

// The update's dialogs in the Windows program, called on the GUI thread and owned by the window active there
// (the progress dialog).
class CWin32UpdateDialogs final : public IUpdateDialogs {
public:
    // copies: the other running copies of this program file, which CloseApplicationWindows asks to close.
    explicit CWin32UpdateDialogs(IProgramCopies& copies) : m_copies(copies) { }

    int RunInstallSave(const InstallSaveTexts& texts) override;
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override;
    ProxyCredentialsAnswer RunProxyCredentials() override;
    // Asks our own windows that bear the application title, and the other copies of this very program file,
    // to close.
    bool CloseApplicationWindows(const std::string& title) override;

private:
    IProgramCopies& m_copies;
};

} // namespace velquist
