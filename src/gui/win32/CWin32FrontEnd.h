#pragma once

#include "CWin32MessageBox.h"
#include "CWin32UpdateDialogs.h"
#include "GuiThread.h"
#include "views/IFrontEnd.h"

#include <functional>
#include <string>
#include <utility>

namespace velquist {

// The Win32 front end: its message boxes, the update's dialogs, the GUI thread's task queue and the main
// window. Made on the GUI thread.
class CWin32FrontEnd final : public IFrontEnd {
public:
    // applicationName: the caption of a message box given none.
    explicit CWin32FrontEnd(std::string applicationName) : m_boxes(std::move(applicationName)) { }

    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_updateDialogs; }
    IGuiThread& GuiThread() override { return m_guiThread; }
    std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) override;
    void Quit() override;

private:
    CWin32GuiThread m_guiThread;
    CWin32MessageBox m_boxes;
    CWin32UpdateDialogs m_updateDialogs;
};

} // namespace velquist
