#pragma once

#include "views/IUpdateDialogs.h"

#include <string>

namespace velquist {

class IProgramCopies;

// The update's dialogs as Qt widgets, owned by the window that is modal at the time (the progress dialog).
// Called on the GUI thread.
class CQtUpdateDialogs final : public IUpdateDialogs {
public:
    // copies: the other running copies of this program file, which CloseApplicationWindows asks to close.
    explicit CQtUpdateDialogs(IProgramCopies& copies) : m_copies(copies) { }

    int RunInstallSave(const InstallSaveTexts& texts) override;
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override;
    ProxyCredentialsAnswer RunProxyCredentials() override;
    // Closes our own windows that bear the application title, then asks the other copies of the very program
    // file to close.
    bool CloseApplicationWindows(const std::string& title) override;

private:
    IProgramCopies& m_copies;
};

} // namespace velquist
