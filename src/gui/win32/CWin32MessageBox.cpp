/*
 * Turns the program's button and icon choices into MessageBoxW flags and shows the box over the
 * active window, or alone in front when there is none.
 */
#include "CWin32MessageBox.h"

#include "CDialog.h"
#include "platform/windows/WinText.h"

namespace velquist {

// GetActiveWindow sees only windows of the calling thread, so this has to run on the GUI thread.
HWND CurrentOwnerWindow()
{
    HWND owner = ::GetActiveWindow();
    return owner != nullptr && ::IsWindowVisible(owner) ? owner : nullptr;
}

int CWin32MessageBox::Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon)
{
    UINT flags = 0;
    switch (buttons) {
    case MbButtons::Ok:
        flags = MB_OK;
        break;
    case MbButtons::OkCancel:
        flags = MB_OKCANCEL;
        break;
    case MbButtons::YesNo:
        flags = MB_YESNO;
        break;
    }
    switch (icon) {
    case MbIcon::Error:
        flags |= MB_ICONERROR;
        break;
    case MbIcon::Exclamation:
        flags |= MB_ICONEXCLAMATION;
        break;
    case MbIcon::Information:
        flags |= MB_ICONINFORMATION;
        break;
    case MbIcon::Question:
        flags |= MB_ICONQUESTION;
        break;
    case MbIcon::None:
        break;
    }
    if (CDialog::IsEnding()) {
        return DismissedAnswer(buttons);
    }
    // Without an owner, MB_TASKMODAL is what keeps the thread's other top-level windows disabled
    // while the box is open; an owner would be disabled by the box itself.
    HWND owner = CurrentOwnerWindow();
    // A box with no window of ours on screen comes to the front by itself.
    const UINT placement = owner == nullptr ? MB_SETFOREGROUND | MB_TASKMODAL : 0;
    return ::MessageBoxW(owner, Widen(text).c_str(), Widen(MessageBoxCaption(caption, m_applicationName)).c_str(),
                         flags | placement);
}

} // namespace velquist
