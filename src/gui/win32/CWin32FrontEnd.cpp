#include "CWin32FrontEnd.h"

#include "CDialog.h"
#include "CWin32MainWindow.h"

#include <utility>

namespace velquist {

std::unique_ptr<IMainWindowView> CWin32FrontEnd::CreateMainWindow(std::function<void()> onEnd)
{
    return std::make_unique<CWin32MainWindow>(m_help, std::move(onEnd));
}

void CWin32FrontEnd::Quit()
{
    // Ends every dialog and message box of the GUI thread, the main window's run included, and keeps new
    // ones from opening, so that code unwinding from a dialog cannot open another.
    CDialog::EndAllModalLoops();
}

} // namespace velquist
