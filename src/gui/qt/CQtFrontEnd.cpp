#include "CQtFrontEnd.h"

#include "CQtMainWindow.h"

#include <QCoreApplication>

#include <utility>

namespace velquist {

std::unique_ptr<IMainWindowView> CQtFrontEnd::CreateMainWindow(std::function<void()> onEnd)
{
    auto window = std::make_unique<CQtMainWindow>(m_help, nullptr, std::move(onEnd));
    m_boxes.SetOwner(window.get());
    return window;
}

void CQtFrontEnd::Quit()
{
    // Ends every event loop of the GUI thread, nested ones included, and makes any loop started from now on
    // return at once, so that code unwinding from a dialog cannot open another.
    QCoreApplication::exit(0);
}

} // namespace velquist
