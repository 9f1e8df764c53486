/*
 * Shows the progress window on behalf of the IProgressCommands given to RunModal: opening, Hide
 * and Cancel are passed on to it, while the setters change the controls. Cancelling does not close
 * the window here; the modal loop goes on until the dialog is ended.
 */
#include "CUpdateProgressDlg.h"

#include "platform/windows/WinText.h"
#include "resource.h"
#include "views/IProgressCommands.h"

#include <commctrl.h>

namespace velquist {

CUpdateProgressDlg::CUpdateProgressDlg(HWND owner) : CDialog(IDD_UPDATE_PROGRESS), m_hOwner(owner) { }

int CUpdateProgressDlg::RunModal(IProgressCommands& progress)
{
    // Set before DoModal, since OnInitDialog uses the pointer while DoModal is still running.
    m_pProgress = &progress;
    const auto result = static_cast<int>(DoModal(m_hOwner));
    m_pProgress = nullptr;
    return result;
}

BOOL CUpdateProgressDlg::OnInitDialog()
{
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    // Called once the window and its controls exist, so the setters already work from inside this
    // call.
    m_pProgress->OnInitDialog();
    return TRUE;
}

INT_PTR CUpdateProgressDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        OnCancel(); // Alt+F4 cancels like the Cancel button
        // TRUE stops the dialog manager's own WM_CLOSE handling, which would post IDCANCEL and
        // cancel a second time.
        return TRUE;
    }
    return CDialog::OnMessage(message, wParam, lParam);
}

void CUpdateProgressDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_HIDE && code == BN_CLICKED) {
        if (m_pProgress != nullptr) {
            m_pProgress->OnHide();
        }
    } else {
        CDialog::OnCommand(id, code, control);
    }
}

void CUpdateProgressDlg::OnCancel()
{
    if (m_pProgress != nullptr) {
        m_pProgress->OnCancel();
    }
}

void CUpdateProgressDlg::EndDialog(int result)
{
    // The qualified name reaches the base version; a plain call would choose this method again and
    // never return.
    CDialog::EndDialog(result);
}

void CUpdateProgressDlg::SetTitle(const std::string& title)
{
    // The dialog has no caption bar; its window text names it in the task switcher.
    ::SetWindowTextW(GetHwnd(), Widen(title).c_str());
}

void CUpdateProgressDlg::SetStatusText(const std::string& text)
{
    SetItemText(IDC_PROGRESS_STATUS, text);
}

void CUpdateProgressDlg::SetProgressRange(int maximum)
{
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETRANGE32, 0, maximum);
}

void CUpdateProgressDlg::SetProgressPos(int position)
{
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CUpdateProgressDlg::ShowWindow(bool shown)
{
    ::ShowWindow(GetHwnd(), shown ? SW_SHOW : SW_HIDE);
}

void CUpdateProgressDlg::ShowHideButton()
{
    ShowItem(IDC_HIDE, true);
}

void CUpdateProgressDlg::DisableHideButton()
{
    EnableItem(IDC_HIDE, false);
}

} // namespace velquist
