#include "CInstallSave.h"

#include "VelquistConfig.h"
#include "platform/windows/WinText.h"
#include "resource.h"

namespace velquist {

CInstallSave::CInstallSave(InstallSaveTexts texts) : CDialog(IDD_INSTALL_SAVE), m_texts(std::move(texts)) { }

BOOL CInstallSave::OnInitDialog()
{
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    SetItemTexts(kInstallSaveTexts); // what a dialog given no texts shows
    SetItemText(IDOK, m_texts.firstButton);
    SetItemText(IDCANCEL, m_texts.secondButton);
    SetItemText(IDC_INSTALL_SAVE_TEXT, m_texts.message);
    // The dialog has no caption bar; its window text names it in the task switcher and for screen readers.
    ::SetWindowTextW(GetHwnd(), Widen(config::kProductName).c_str());
    return TRUE;
}

} // namespace velquist
