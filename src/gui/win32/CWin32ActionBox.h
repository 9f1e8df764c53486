#pragma once

#include "views/IActionView.h"

#include <windows.h>

#include <array>
#include <string>

namespace velquist {

// The main window's action box (IDC_ACTION in template 102): a drop-down list drawn by its owner, so that an
// action the system cannot carry out is greyed and cannot be chosen; the reasons are the box's tooltip.
class CWin32ActionBox final : public IActionView {
public:
    CWin32ActionBox() = default;
    ~CWin32ActionBox() override;
    CWin32ActionBox(const CWin32ActionBox&) = delete;
    CWin32ActionBox& operator=(const CWin32ActionBox&) = delete;

    // Fills the box of the dialog's template; called from the dialog's WM_INITDIALOG.
    void Attach(HWND dialog);
    // WM_DRAWITEM for the box: true when handled.
    bool DrawItem(const DRAWITEMSTRUCT& item) const;
    // A CBN_ notification of the box: true when the user's choice stands and is to be forwarded; a choice of a
    // greyed entry is taken back.
    bool OnNotify(int code);

    PowerAction SelectedAction() const override;
    void SelectAction(PowerAction action) override;
    void SetActionAvailable(PowerAction action, bool available, const std::string& reason) override;
    void EnableActionBox(bool enabled) override;

private:
    void UpdateTooltip();

    HWND m_hBox = nullptr;
    HWND m_hTooltip = nullptr;
    int m_lastIndex = 0;
    std::array<bool, kAllActions.size()> m_available {true, true, true, true, true, true};
    std::array<std::string, kAllActions.size()> m_reasons {};
    std::wstring m_tooltipText;
};

} // namespace velquist
