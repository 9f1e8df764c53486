#pragma once

#include <functional>
#include <memory>

namespace velquist {

class IGuiThread;
class IMainWindowView;
class IMessageBox;
class IUpdateDialogs;

// What a front end gives the application object: its message boxes, its main window when normal mode
// needs one, and the end of every modal loop when the program must end.
class IFrontEnd {
public:
    virtual ~IFrontEnd() = default;

    virtual IMessageBox& MessageBoxes() = 0;
    // The web update's dialogs, and the queue that carries its workers' calls to the GUI thread.
    virtual IUpdateDialogs& UpdateDialogs() = 0;
    virtual IGuiThread& GuiThread() = 0;

    // Creates the main window's view; nothing is on screen until its RunModal. Its close box (and whatever the
    // system has for closing it from outside) runs onEnd, the program's end, instead of ending the run itself.
    virtual std::unique_ptr<IMainWindowView> CreateMainWindow(std::function<void()> onEnd) = 0;

    // Ends every modal loop at once (message boxes and dialogs included) and keeps new ones from starting:
    // the program is ending.
    virtual void Quit() = 0;
};

} // namespace velquist
