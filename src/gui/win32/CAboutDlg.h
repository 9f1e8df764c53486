#pragma once

#include "CDialog.h"

namespace velquist {

// The About box (template 100): the version of the running program and a copyright line.
class CAboutDlg final : public CDialog {
public:
    CAboutDlg();

    const std::string& VersionText() const { return m_versionText; }

protected:
    BOOL OnInitDialog() override;

private:
    std::string m_versionText;
};

} // namespace velquist
