#pragma once

#include "app/RunMode.h"

#include <string>

namespace velquist {

class CVelquistDlg;

// The application object: prepares the platform, decides the run mode and runs it.
class CVelquistApp final {
public:
    CVelquistApp(int argc, const char* const* argv);

    // Runs the chosen mode to its end; returns false, as the process then ends.
    bool InitInstance();

    RunMode Mode() const { return m_runMode; }
    CVelquistDlg* MainWindow() const { return m_pMainWnd; }

private:
    std::string m_strAppName;
    std::string m_strCommandLine;
    RunMode m_runMode = RunMode::Normal;
    CVelquistDlg* m_pMainWnd = nullptr;
};

} // namespace velquist
