#include "COptions.h"

#include "CWin32MessageBox.h"
#include "resource.h"
#include "settings/Registry.h"

namespace velquist {

namespace {

constexpr int kMaxEditWarn = 3;

} // namespace

COptions::COptions() : CDialog(IDD_OPTIONS) { }

BOOL COptions::OnInitDialog()
{
    // Typing stops at three characters; a longer text put in by the program stays whole, so that the length
    // check can tell the user about it.
    ::SendDlgItemMessageW(GetHwnd(), IDC_EDIT_WARN, EM_SETLIMITTEXT, kMaxEditWarn, 0);

    const std::string stored = ReadRegistryText(kSettingsKey, kEditWarn, kEditWarnBufferSize);
    std::uint32_t checkWarn = ReadRegistryDword(kSettingsKey, kCheckWarn);
    m_editWarn = stored.empty() || stored.front() == ' ' ? std::string("20") : stored;
    if (checkWarn == 0) {
        checkWarn = 2;
    }
    WriteRegistryDword(kSettingsKey, kCheckWarn, checkWarn);
    // Only 2 turns the warning on (0 was made 2 above), so only 2 shows as checked.
    ::CheckDlgButton(GetHwnd(), IDC_CHECK_WARN, checkWarn == 2 ? BST_CHECKED : BST_UNCHECKED);

    SetItemText(IDC_EDIT_WARN, m_editWarn);
    TakeEditWarn();
    EnableSeconds();
    SetItemText(IDC_EDIT_WARN, m_editWarn);
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    return TRUE;
}

void COptions::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_CHECK_WARN && code == BN_CLICKED) {
        TakeEditWarn();
        EnableSeconds();
    } else if (id == IDC_EDIT_WARN && code == EN_CHANGE) {
        // While the user shortens a text that is too long, the member follows without a message at each key.
        m_editWarn = GetItemText(IDC_EDIT_WARN);
    } else {
        CDialog::OnCommand(id, code, control);
    }
}

void COptions::OnOK()
{
    WriteRegistryText(kSettingsKey, kEditWarn, m_editWarn);
    WriteRegistryDword(kSettingsKey, kCheckWarn, IsChecked() ? 2U : 1U);
    if (TakeEditWarn()) {
        EndDialog(IDOK);
    }
}

bool COptions::IsChecked() const
{
    return ::IsDlgButtonChecked(GetHwnd(), IDC_CHECK_WARN) == BST_CHECKED;
}

void COptions::EnableSeconds()
{
    const bool on = IsChecked();
    EnableItem(IDC_SECONDS_LABEL, on);
    EnableItem(IDC_EDIT_WARN, on);
}

bool COptions::TakeEditWarn()
{
    m_editWarn = GetItemText(IDC_EDIT_WARN);
    if (m_editWarn.size() <= kMaxEditWarn) {
        return true;
    }
    MessageBoxes().AppMessage("Enter no more than 3 characters.");
    ::SetFocus(GetDlgItem(IDC_EDIT_WARN));
    ::SendDlgItemMessageW(GetHwnd(), IDC_EDIT_WARN, EM_SETSEL, 0, -1);
    return false;
}

} // namespace velquist
