/*
 * Puts the stored version line into its control as the box opens, then centres the box over its
 * owner.
 */
#include "CAboutDlg.h"

#include "resource.h"

#include <utility>

namespace velquist {

CAboutDlg::CAboutDlg(std::string versionLine) : CDialog(IDD_ABOUTBOX), m_versionText(std::move(versionLine)) { }

BOOL CAboutDlg::OnInitDialog()
{
    SetItemText(IDC_VERSION_TEXT, m_versionText);
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    return TRUE;
}

} // namespace velquist
