/*
 * Shows the Options dialog and leaves its decisions to the IOptionsCommands object given to
 * RunModal. Clicks and edits go to that object, which reads and sets the controls through the view
 * methods and closes the dialog with EndDialog. The command object is known only during RunModal;
 * without it, commands get the base dialog's treatment.
 */
#include "CWin32OptionsDlg.h"

#include "platform/windows/WinText.h"
#include "resource.h"
#include "scheduler/ScheduleTexts.h"
#include "views/IOptionsCommands.h"

namespace velquist {

// The owner is asked for at each opening, since its window may not exist yet when this object is
// made.
CWin32OptionsDlg::CWin32OptionsDlg(std::function<HWND()> owner) : CDialog(IDD_OPTIONS), m_owner(std::move(owner)) { }

// Gives 1 for OK and 0 for any other end, a failure to open included.
int CWin32OptionsDlg::RunModal(IOptionsCommands& dialog)
{
    m_pDialog = &dialog;
    HWND owner = m_owner ? m_owner() : nullptr;
    const INT_PTR result = DoModal(owner != nullptr && ::IsWindowVisible(owner) ? owner : nullptr);
    m_pDialog = nullptr;
    return result == IDOK ? 1 : 0;
}

BOOL CWin32OptionsDlg::OnInitDialog()
{
    // Typing stops at three characters; a longer text put in by the program stays whole, so that the length
    // check can tell the user about it.
    ::SendDlgItemMessageW(GetHwnd(), IDC_EDIT_WARN, EM_SETLIMITTEXT, kMaxWarnSecondsChars, 0);
    ::SetWindowTextW(GetHwnd(), Widen(kOptionsTitle).c_str());
    SetItemText(IDC_CHECK_KEEP_AWAKE, kKeepAwakeLabel);
    SetItemText(IDC_CHECK_SHOW_COUNTDOWN, kShowCountdownLabel);
    SetItemText(IDC_CHECK_CLOSE_PROGRAMS, kCloseProgramsText);
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    // Last, so that the values the core sets here meet the finished texts and the limit on typing.
    if (m_pDialog != nullptr) {
        m_pDialog->OnInitDialog();
    }
    return TRUE;
}

void CWin32OptionsDlg::OnCommand(int id, int code, HWND control)
{
    if (m_pDialog == nullptr) {
        CDialog::OnCommand(id, code, control);
        return;
    }
    if (id == IDC_CHECK_WARN && code == BN_CLICKED) {
        m_pDialog->OnCheckWarn();
    } else if (id == IDC_EDIT_WARN && code == EN_CHANGE) {
        if (!m_bSettingText) { // the user's edits only, as the box's text follows the member otherwise
            m_pDialog->OnChangeEditWarn();
        }
    } else if (id == IDOK) {
        // OK does not close the dialog here: the core may refuse the input and keep it open, or
        // call EndDialog(true).
        m_pDialog->OnOK();
    } else {
        CDialog::OnCommand(id, code, control); // Escape and the close box cancel
    }
}

// This overload hides the base's EndDialog, so the base is named; a plain call with IDOK or
// IDCANCEL would convert to true and come back here.
void CWin32OptionsDlg::EndDialog(bool ok)
{
    CDialog::EndDialog(ok ? IDOK : IDCANCEL);
}

std::string CWin32OptionsDlg::EditText() const
{
    return GetItemText(IDC_EDIT_WARN);
}

void CWin32OptionsDlg::SetEditText(const std::string& text)
{
    // An edit control sends EN_CHANGE while its text is being set, so the flag needs to stand only
    // around this call for OnCommand to ignore it.
    m_bSettingText = true;
    SetItemText(IDC_EDIT_WARN, text);
    m_bSettingText = false;
}

bool CWin32OptionsDlg::IsChecked() const
{
    return ::IsDlgButtonChecked(GetHwnd(), IDC_CHECK_WARN) == BST_CHECKED;
}

void CWin32OptionsDlg::SetChecked(bool checked)
{
    ::CheckDlgButton(GetHwnd(), IDC_CHECK_WARN, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CWin32OptionsDlg::EnableSeconds(bool enabled)
{
    EnableItem(IDC_SECONDS_LABEL, enabled);
    EnableItem(IDC_EDIT_WARN, enabled);
}

void CWin32OptionsDlg::FocusEditText()
{
    ::SetFocus(GetDlgItem(IDC_EDIT_WARN));
    ::SendDlgItemMessageW(GetHwnd(), IDC_EDIT_WARN, EM_SETSEL, 0, -1);
}

namespace {

// Any box other than KeepAwake maps to the countdown check box, so a new OptionBox value needs a
// case of its own.
int OptionId(OptionBox box)
{
    return box == OptionBox::KeepAwake ? IDC_CHECK_KEEP_AWAKE : IDC_CHECK_SHOW_COUNTDOWN;
}

} // namespace

bool CWin32OptionsDlg::IsOptionChecked(OptionBox box) const
{
    return ::IsDlgButtonChecked(GetHwnd(), OptionId(box)) == BST_CHECKED;
}

void CWin32OptionsDlg::SetOptionChecked(OptionBox box, bool checked)
{
    ::CheckDlgButton(GetHwnd(), OptionId(box), checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CWin32OptionsDlg::IsCloseProgramsChecked() const
{
    return ::IsDlgButtonChecked(GetHwnd(), IDC_CHECK_CLOSE_PROGRAMS) == BST_CHECKED;
}

void CWin32OptionsDlg::SetCloseProgramsChecked(bool checked)
{
    ::CheckDlgButton(GetHwnd(), IDC_CHECK_CLOSE_PROGRAMS, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CWin32OptionsDlg::FocusOk()
{
    ::SetFocus(GetDlgItem(IDOK));
}

} // namespace velquist
