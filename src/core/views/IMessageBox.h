#pragma once

#include <string>

namespace velquist {

enum class MbButtons { Ok, OkCancel, YesNo };
enum class MbIcon { None, Error, Exclamation, Information, Question };

// Results of a message box, with the values of the Windows dialog ids. Where windows.h comes first, its
// macros of the same names and values stand in for these.
#ifndef IDOK
inline constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
inline constexpr int IDCANCEL = 2;
#endif
#ifndef IDYES
inline constexpr int IDYES = 6;
#endif
#ifndef IDNO
inline constexpr int IDNO = 7;
#endif

// The answer of a box dismissed without a button (Escape, its close box, or the program's end): OK for a box
// with OK alone, No for Yes and No, Cancel for OK and Cancel.
inline int DismissedAnswer(MbButtons buttons)
{
    switch (buttons) {
    case MbButtons::Ok:
        return IDOK;
    case MbButtons::YesNo:
        return IDNO;
    case MbButtons::OkCancel:
        break;
    }
    return IDCANCEL;
}

// The caption a box shows: the one given, or the application name when none is.
inline std::string MessageBoxCaption(const std::string& caption, const std::string& applicationName)
{
    return caption.empty() ? applicationName : caption;
}

// Shows message boxes, modal, and returns the user's answer. Called on the GUI thread only, like every view:
// a worker asks through CallOnGuiThread.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;

    // The window-owned message box: the caption as given (the application name when empty).
    virtual int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) = 0;

    // The application-level message box: caption = the application name; a plain OK box gets the exclamation icon.
    int AppMessage(const std::string& text, MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None)
    {
        if (buttons == MbButtons::Ok && icon == MbIcon::None) {
            icon = MbIcon::Exclamation;
        }
        return Show(text, std::string(), buttons, icon);
    }
};

} // namespace velquist
