#include "CAboutDlg.h"

#include "resource.h"
#include "settings/Version.h"

namespace velquist {

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) { }

BOOL CAboutDlg::OnInitDialog()
{
    std::string versionText;
    GetProgramVersionText(versionText);
    m_versionText = AboutVersionLine(versionText);
    SetItemTexts(kAboutTexts);
    SetItemText(IDC_VERSION_TEXT, m_versionText);
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    return TRUE;
}

} // namespace velquist
