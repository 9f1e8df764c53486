#pragma once

#include "ports/IUpdateDialogs.h"

namespace velquist {

// The update's dialogs in the Windows program. Each call may come from the retrieval worker: the dialog
// runs on the GUI thread, owned by the window active there (the progress dialog), and the caller waits.
class CWin32UpdateDialogs final : public IUpdateDialogs {
public:
    int RunInstallSave(const InstallSaveTexts& texts) override;
    bool RunSaveFileDialog(const SaveFileRequest& request, std::string& path) override;
    int RunProxyCredentials(std::string& username, std::string& password) override;
    bool CloseApplicationWindows() override;
};

} // namespace velquist
