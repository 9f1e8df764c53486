#pragma once

#include "CWin32MessageBox.h"
#include "CWin32UpdateDialogs.h"
#include "views/IFrontEnd.h"

#include <functional>
#include <string>
#include <utility>

namespace velquist {

class IHelpFiles;

// The Win32 front end: its message boxes, the update's dialogs and the main window. Made on the GUI thread.
class CWin32FrontEnd final : public IFrontEnd {
public:
    // applicationName: the caption of a message box given none. gui: the GUI thread's task queue, made before
    // the services, which post to it. copies: the services' other copies of the program, which the update asks
    // to close with the application's windows. help: the services' help files, which the main window's Help
    // menu shows its document through.
    CWin32FrontEnd(std::string applicationName, IGuiThread& gui, IProgramCopies& copies, IHelpFiles& help)
        : m_guiThread(gui), m_boxes(std::move(applicationName)), m_updateDialogs(copies), m_help(help)
    {
    }

    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_updateDialogs; }
    IGuiThread& GuiThread() override { return m_guiThread; }
    std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) override;
    void Quit() override;

private:
    IGuiThread& m_guiThread;
    CWin32MessageBox m_boxes;
    CWin32UpdateDialogs m_updateDialogs;
    IHelpFiles& m_help;
};

} // namespace velquist
