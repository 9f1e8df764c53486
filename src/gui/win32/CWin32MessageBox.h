#pragma once

#include "views/IMessageBox.h"

#include <windows.h>

#include <string>
#include <utility>

namespace velquist {

class IGuiThread;

// Message boxes of the Windows program, shown on the GUI thread (a worker's caller waits for the answer) and
// owned by the window active there. Once the program is ending, none is shown: the answer is that of a box
// dismissed with Escape.
class CWin32MessageBox final : public IMessageBox {
public:
    // applicationName: the caption of a box given none.
    CWin32MessageBox(IGuiThread& gui, std::string applicationName)
        : m_gui(gui), m_applicationName(std::move(applicationName))
    {
    }
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    IGuiThread& m_gui;
    std::string m_applicationName;
};

// The window that owns a dialog opened now: the GUI thread's active window when it is visible, else none.
HWND CurrentOwnerWindow();

} // namespace velquist
