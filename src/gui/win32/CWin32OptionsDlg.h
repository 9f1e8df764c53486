#pragma once

#include "CDialog.h"
#include "views/IOptionsView.h"

#include <functional>

namespace velquist {

// The Options dialog (template 136); the core decides what it shows and stores.
class CWin32OptionsDlg final : public CDialog, public IOptionsView {
public:
    // owner: the window that owns the dialog when it opens.
    explicit CWin32OptionsDlg(std::function<HWND()> owner);

    int RunModal(IOptionsCommands& dialog) override;
    void EndDialog(bool ok) override;
    std::string EditText() const override;
    void SetEditText(const std::string& text) override;
    bool IsChecked() const override;
    void SetChecked(bool checked) override;
    bool IsCloseProgramsChecked() const override;
    void SetCloseProgramsChecked(bool checked) override;
    void EnableSeconds(bool enabled) override;
    void FocusEditText() override;
    void FocusOk() override;
    bool IsOptionChecked(OptionBox box) const override;
    void SetOptionChecked(OptionBox box, bool checked) override;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;

private:
    std::function<HWND()> m_owner;
    IOptionsCommands* m_pDialog = nullptr;
    bool m_bSettingText = false;
};

} // namespace velquist
