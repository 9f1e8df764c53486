#pragma once

#include <string>

namespace velquist {

// The texts of the two-button Install-or-Save dialog; the defaults are those of a dialog given none.
struct InstallSaveTexts {
    std::string firstButton = "Install";
    std::string secondButton = "OK";
    std::string message = "Update Retrieved";
};

// The two-button dialog, used for "download it now?" (Yes/No) and for Install or Save As.
class IInstallSaveView {
public:
    virtual ~IInstallSaveView() = default;
    // 1 for the first button or Enter, 0 for the second button or Escape, -1 when it cannot be shown.
    virtual int RunInstallSave(const InstallSaveTexts& texts) = 0;
};

} // namespace velquist
