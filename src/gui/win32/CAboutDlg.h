#pragma once

#include "CDialog.h"

namespace velquist {

// The About box (template 100): the version line the core gives it and a copyright line.
class CAboutDlg final : public CDialog {
public:
    explicit CAboutDlg(std::string versionLine);

    const std::string& VersionText() const { return m_versionText; }

protected:
    BOOL OnInitDialog() override;

private:
    std::string m_versionText;
};

} // namespace velquist
