#pragma once

#include "CDialog.h"
#include "views/IInstallSaveView.h"

namespace velquist {

// The two-button question of the update (template 134): "Yes" / "No" before the download, "Install" /
// "Save As" after it. The modal run gives 1 for the first button and Enter, 0 for the second and Escape.
class CInstallSave final : public CDialog {
public:
    explicit CInstallSave(InstallSaveTexts texts);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(1); }
    void OnCancel() override { EndDialog(0); }

private:
    InstallSaveTexts m_texts;
};

} // namespace velquist
