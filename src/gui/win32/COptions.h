#pragma once

#include "CDialog.h"

namespace velquist {

// The Options dialog (template 136): whether a warning countdown precedes the power-off, and how many
// seconds it lasts. Every opening reads the stored values afresh; only OK stores them.
class COptions final : public CDialog {
public:
    COptions();

    const std::string& EditWarn() const { return m_editWarn; }

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override;

private:
    void EnableSeconds();
    bool IsChecked() const;
    // The box's text into m_editWarn; false (after telling the user) when it is longer than the box allows.
    bool TakeEditWarn();

    std::string m_editWarn;
};

} // namespace velquist
