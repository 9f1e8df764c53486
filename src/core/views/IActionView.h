#pragma once

#include "ports/PowerAction.h"

#include <string>

namespace velquist {

// The main window's action box, before the pickers: one entry per action in kAllActions' order, labelled by
// ActionLabel. The window forwards a choice by the user to IMainWindowCommands::OnActionChanged.
class IActionView {
public:
    virtual ~IActionView() = default;

    virtual PowerAction SelectedAction() const = 0;
    virtual void SelectAction(PowerAction action) = 0;
    // An entry the system cannot carry out is shown disabled, with the reason as its tooltip.
    virtual void SetActionAvailable(PowerAction action, bool available, const std::string& reason) = 0;
    virtual void EnableActionBox(bool enabled) = 0;
};

} // namespace velquist
