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

    // What the main window's close box, a WM_CLOSE from outside and the session's end run: the program's end.
    void SetEndHandler(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

    IMessageBox& MessageBoxes() override { return m_boxes; }
    IUpdateDialogs& UpdateDialogs() override { return m_updateDialogs; }
    IGuiThread& GuiThread() override { return m_guiThread; }
    std::unique_ptr<IMainWindowView> CreateMainWindow() override;
    void Quit() override;

private:
    CWin32GuiThread m_guiThread;
    CWin32MessageBox m_boxes;
    CWin32UpdateDialogs m_updateDialogs;
    std::function<void()> m_onEnd;
};

} // namespace velquist
