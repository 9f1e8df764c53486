#pragma once

#include "ports/IMessageBox.h"

#include <windows.h>

namespace velquist {

// Message boxes of the Windows program, shown on the GUI thread and owned by the window active there.
class CWin32MessageBox final : public IMessageBox {
public:
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;
};

// The window that owns a dialog opened now: the GUI thread's active window when it is visible, else none.
HWND CurrentOwnerWindow();

} // namespace velquist
