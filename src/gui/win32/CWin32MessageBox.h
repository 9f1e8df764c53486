#pragma once

#include "views/IMessageBox.h"

#include <windows.h>

#include <string>
#include <utility>

namespace velquist {

// Message boxes of the Windows program, owned by the window active on the GUI thread. Once the program is
// ending, none is shown: the answer is that of a dismissed box.
class CWin32MessageBox final : public IMessageBox {
public:
    // applicationName: the caption of a box given none.
    explicit CWin32MessageBox(std::string applicationName) : m_applicationName(std::move(applicationName)) { }
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    std::string m_applicationName;
};

// The window that owns a dialog opened now: the GUI thread's active window when it is visible, else none.
HWND CurrentOwnerWindow();

} // namespace velquist
