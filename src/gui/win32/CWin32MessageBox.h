#pragma once

#include "views/IMessageBox.h"

#include <windows.h>

namespace velquist {

class IGuiThread;

// Message boxes of the Windows program, shown on the GUI thread (a worker's caller waits for the answer) and
// owned by the window active there. Once the program is ending, none is shown: the answer is that of a box
// dismissed with Escape.
class CWin32MessageBox final : public IMessageBox {
public:
    explicit CWin32MessageBox(IGuiThread& gui) : m_gui(gui) { }
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    IGuiThread& m_gui;
};

// The window that owns a dialog opened now: the GUI thread's active window when it is visible, else none.
HWND CurrentOwnerWindow();

} // namespace velquist
