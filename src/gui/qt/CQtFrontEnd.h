#pragma once

#include "CQtMessageBox.h"
#include "CQtUpdateDialogs.h"
#include "GuiThread.h"
#include "views/IFrontEnd.h"

#include <string>
#include <utility>

namespace velquist {

// The Qt Widgets front end: its message boxes, the update's dialogs and the main window.
class CQtFrontEnd final : public IFrontEnd {
public:
    // applicationName: the caption of a message box given none. copies: the services' other copies of the
    // program, which the update asks to close with the application's windows.
    CQtFrontEnd(std::string applicationName, IProgramCopies& copies)
        : m_boxes(std::move(applicationName)), m_updateDialogs(copies)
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
};

} // namespace velquist
