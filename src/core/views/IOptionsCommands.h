#pragma once

namespace velquist {

// What the Options dialog forwards to the core, on the GUI thread.
class IOptionsCommands {
public:
    // When the dialog opens, before it is shown.
    virtual void OnInitDialog() = 0;
    virtual void OnOK() = 0;
    // The warning's check box was clicked.
    virtual void OnCheckWarn() = 0;
    // The text of the seconds box was edited.
    virtual void OnChangeEditWarn() = 0;

protected:
    ~IOptionsCommands() = default;
};

} // namespace velquist
