#pragma once

#include "ports/IUpdateDialogs.h"

#include <string>

namespace velquist {

// The update's dialogs as Qt widgets. A call from a worker thread is shown on the GUI thread, owned by the
// window that is modal there, while the worker waits for the answer.
class CQtUpdateDialogs final : public IUpdateDialogs {
public:
    // programPath: the program file whose other running copies are asked to close; this program's when empty.
    explicit CQtUpdateDialogs(std::string programPath = {});

    int RunInstallSave(const InstallSaveTexts& texts) override;
    bool RunSaveFileDialog(const SaveFileRequest& request, std::string& path) override;
    int RunProxyCredentials(std::string& username, std::string& password) override;
    // Closes our own windows that bear the application title, then sends SIGTERM to other copies of the very
    // program file.
    bool CloseApplicationWindows() override;

private:
    std::string m_programPath;
};

} // namespace velquist
