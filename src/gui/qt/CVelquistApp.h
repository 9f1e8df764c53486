#pragma once

#include "app/RunMode.h"
#include "update/CInternetUpdate.h"

#include <optional>
#include <string>

namespace velquist {

class CVelquistDlg;

// The application object: prepares the platform, decides the run mode and runs it.
class CVelquistApp final {
public:
    CVelquistApp(int argc, const char* const* argv);

    // What the main window's update engine works with; without them there is no update check.
    void UseUpdateServices(UpdatePorts ports, UpdateViews views)
    {
        m_updatePorts.emplace(ports);
        m_updateViews.emplace(views);
    }

    // Runs the chosen mode to its end; returns false, as the process then ends.
    bool InitInstance();

    RunMode Mode() const { return m_runMode; }
    CVelquistDlg* MainWindow() const { return m_pMainWnd; }

private:
    std::string m_strAppName;
    std::string m_strCommandLine;
    RunMode m_runMode = RunMode::Normal;
    CVelquistDlg* m_pMainWnd = nullptr;
    std::optional<UpdatePorts> m_updatePorts;
    std::optional<UpdateViews> m_updateViews;
};

} // namespace velquist
