#pragma once

#include <cstddef>
#include <string>

namespace velquist {

class IOptionsCommands;

// The Options dialog's title.
inline constexpr const char* kOptionsTitle = "Velquist Options";
// The Options dialog's second check box.
inline constexpr const char* kCloseProgramsText = "Close programs without asking (unsaved work may be lost)";

// The seconds box takes at most this many characters.
inline constexpr std::size_t kMaxWarnSecondsChars = 3;

// The check boxes beside the warning's, each stored as one on/off setting (labels in scheduler/ScheduleTexts.h).
enum class OptionBox { KeepAwake, ShowCountdown };

// The Options dialog as a window shows it: the "Warn before shutdown" check box, the seconds box (at most
// kMaxWarnSecondsChars characters can be typed) with its "Seconds" label, the kCloseProgramsText and OptionBox check
// boxes, and OK. Escape and the close box cancel. The window forwards to the IOptionsCommands it runs.
class IOptionsView {
public:
    virtual ~IOptionsView() = default;

    // Shows the dialog modally until it ends; 1 after EndDialog(true), else 0 (cancelled).
    virtual int RunModal(IOptionsCommands& commands) = 0;
    virtual void EndDialog(bool ok) = 0;

    virtual std::string EditText() const = 0;
    virtual void SetEditText(const std::string& text) = 0;
    virtual bool IsChecked() const = 0;
    virtual void SetChecked(bool checked) = 0;
    // The kCloseProgramsText check box.
    virtual bool IsCloseProgramsChecked() const = 0;
    virtual void SetCloseProgramsChecked(bool checked) = 0;
    // Enables or disables the seconds box and its label together.
    virtual void EnableSeconds(bool enabled) = 0;
    // Puts the focus in the seconds box with its text selected.
    virtual void FocusEditText() = 0;
    virtual void FocusOk() = 0;
    virtual bool IsOptionChecked(OptionBox box) const = 0;
    virtual void SetOptionChecked(OptionBox box, bool checked) = 0;
};

} // namespace velquist
