#pragma once

namespace velquist {

// What the update's progress dialog forwards to the core, on the GUI thread.
class IProgressCommands {
public:
    // When the dialog opens, before it is shown.
    virtual void OnInitDialog() = 0;
    // Cancel, Escape or the close box: the retrieval ends at once without a word.
    virtual void OnCancel() = 0;
    // Hide: the window goes, the retrieval goes on.
    virtual void OnHide() = 0;

protected:
    ~IProgressCommands() = default;
};

} // namespace velquist
