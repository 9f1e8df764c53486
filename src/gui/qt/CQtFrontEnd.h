#pragma once

#include "CQtMessageBox.h"
#include "CQtUpdateDialogs.h"
#include "GuiThread.h"
#include "views/IFrontEnd.h"

#include <string>
#include <utility>

namespace velquist {

class IHelpFiles;

// The Qt Widgets front end: its message boxes, the update's dialogs and the main window.
class CQtFrontEnd final : public IFrontEnd {
public:
    // applicationName: the caption of a message box given none. copies: the services' other copies of the
    // program, which the update asks to close with the application's windows. help: the services' help files,
    // which the main window's Help menu shows its document through.
    CQtFrontEnd(std::string applicationName, IProgramCopies& copies, IHelpFiles& help)
        : m_boxes(std::move(applicationName)), m_updateDialogs(copies), m_help(help)
    {
    }

    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_updateDialogs; }
    IGuiThread& GuiThread() override { return m_guiThread; }
    std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) override;
    void Quit() override;

private:
    CQtMessageBox m_boxes;
    CQtUpdateDialogs m_updateDialogs;
    CQtGuiThread m_guiThread;
    IHelpFiles& m_help;
};

} // namespace velquist
