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

// Shows message boxes. Safe to call from any thread: an implementation shows the box on the GUI thread
// and blocks the caller until the user answers.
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
