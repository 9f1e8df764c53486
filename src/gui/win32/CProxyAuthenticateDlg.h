#pragma once

#include "CDialog.h"

namespace velquist {

// The proxy credentials prompt (template 135), both boxes empty. Its run gives 0 for OK or Enter, 1 for
// its Cancel button, 2 for Escape or the close box; the box texts are kept whichever way it ended.
class CProxyAuthenticateDlg final : public CDialog {
public:
    CProxyAuthenticateDlg();

    std::string m_editUsername;
    std::string m_editPassword;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override { EndDialog(0); }
    void OnCancel() override { EndDialog(2); }
};

} // namespace velquist
