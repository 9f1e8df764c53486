#pragma once

#include "views/IUpdateDialogs.h"

namespace velquist {

class IGuiThread;
class IMessageBox;

// What the update engine shows through; each outlives the engine.
struct UpdateViews {
    IGuiThread& gui;
    IMessageBox& boxes;
    IUpdateDialogs& dialogs;
};

} // namespace velquist
