/*
 * Copies both boxes into the public members at each change or loss of focus, so the caller can
 * read them after the window is gone.
 */
#include "CProxyAuthenticateDlg.h"

#include "resource.h"

namespace velquist {

CProxyAuthenticateDlg::CProxyAuthenticateDlg() : CDialog(IDD_PROXY_AUTHENTICATE) { }

BOOL CProxyAuthenticateDlg::OnInitDialog()
{
    SetItemText(IDC_PROXY_USERNAME, m_editUsername);
    SetItemText(IDC_PROXY_PASSWORD, m_editPassword);
    SetItemTexts(kProxyAuthenticateTexts);
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    return TRUE;
}

void CProxyAuthenticateDlg::OnCommand(int id, int code, HWND control)
{
    if ((id == IDC_PROXY_USERNAME || id == IDC_PROXY_PASSWORD) && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
        m_editUsername = GetItemText(IDC_PROXY_USERNAME);
        m_editPassword = GetItemText(IDC_PROXY_PASSWORD);
    } else if (id == IDC_PROXY_CANCEL && code == BN_CLICKED) {
        // This button has its own id, not IDCANCEL, which keeps its result apart from the 2 of
        // OnCancel.
        EndDialog(1);
    } else {
        CDialog::OnCommand(id, code, control);
    }
}

} // namespace velquist
