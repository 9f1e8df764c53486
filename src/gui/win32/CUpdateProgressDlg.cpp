#include "CUpdateProgressDlg.h"

#include "platform/windows/WinText.h"
#include "resource.h"
#include "update/CInternetUpdate.h"

#include <algorithm>
#include <commctrl.h>

namespace velquist {

CUpdateProgressDlg::CUpdateProgressDlg(CInternetUpdate& engine) : CDialog(IDD_UPDATE_PROGRESS), m_engine(engine) { }

CUpdateProgressDlg::~CUpdateProgressDlg()
{
    m_engine.DetachProgressView();
}

BOOL CUpdateProgressDlg::OnInitDialog()
{
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETRANGE32, 0, 10000);
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETPOS, 0, 0);
    // The dialog has no caption bar; its window text names it in the task switcher.
    ::SetWindowTextW(GetHwnd(), Widen(m_engine.Descriptors().m_productName + " Updater").c_str());
    if (!m_engine.OnInitDialog(*this)) {
        CDialog::EndDialog(IDOK);
        return TRUE;
    }
    if (!m_bEnded) {
        ShowItem(IDC_HIDE, true);
    }
    return TRUE;
}

INT_PTR CUpdateProgressDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        OnCancel(); // Alt+F4 cancels like the Cancel button
        return TRUE;
    }
    return CDialog::OnMessage(message, wParam, lParam);
}

void CUpdateProgressDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_HIDE && code == BN_CLICKED) {
        ::ShowWindow(GetHwnd(), SW_HIDE); // the download goes on
    } else {
        CDialog::OnCommand(id, code, control);
    }
}

void CUpdateProgressDlg::OnCancel()
{
    if (m_bEnded) {
        return;
    }
    m_bCancelled = true;
    m_bEnded = true;
    m_engine.OnCancel();
    CDialog::EndDialog(IDCANCEL);
}

void CUpdateProgressDlg::Close()
{
    m_bEnded = true;
    CDialog::EndDialog(IDCANCEL);
}

void CUpdateProgressDlg::SetStatusText(const std::string& text)
{
    SetItemText(IDC_PROGRESS_STATUS, text);
}

void CUpdateProgressDlg::SetProgressPos(int position)
{
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 10000)), 0);
}

void CUpdateProgressDlg::ShowAgain()
{
    if (!m_bEnded && GetHwnd() != nullptr && !::IsWindowVisible(GetHwnd())) {
        ::ShowWindow(GetHwnd(), SW_SHOW);
    }
}

void CUpdateProgressDlg::DisableHide()
{
    EnableItem(IDC_HIDE, false);
}

} // namespace velquist
