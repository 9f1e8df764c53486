#pragma once

#include "gui/qt/CQtMainWindow.h"
#include "platform/fake/CFakeMessageBox.h"
#include "platform/fake/CFakeServices.h"
#include "platform/fake/CFakeTrayIcon.h"
#include "presenters/CVelquistDlg.h"
#include "settings/CSettings.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace velquist::test {

// The Qt main window over its core logic with the fakes: a tray, message boxes and a power-off request that
// only record, at 14:00 on 10 June 2026. The window is created on first use, so that a test can set up the
// store and the tray first.
class CMainWindowHarness {
public:
    CMainWindowHarness() { m_fakes.clock.Set(QDateTime(QDate(2026, 6, 10), QTime(14, 0, 0)).toSecsSinceEpoch()); }

    CQtMainWindow& Window()
    {
        Create();
        return *m_window;
    }
    CVelquistDlg& Logic()
    {
        Create();
        return *m_logic;
    }

    CFakeServices m_fakes;
    CSettings m_settings {m_fakes.store};
    CFakeMessageBox m_boxes;
    CFakeTrayIcon m_tray;
    // Makes the update check of the window's first tick; none by default.
    std::function<std::unique_ptr<IUpdateCheck>(CQtMainWindow&)> m_makeUpdate;

private:
    void Create()
    {
        if (m_window) {
            return;
        }
        m_window = std::make_unique<CQtMainWindow>(m_fakes.help, &m_tray);
        m_logic = std::make_unique<CVelquistDlg>(m_fakes.services, m_settings, *m_window, m_boxes,
                                                 m_makeUpdate ? m_makeUpdate(*m_window) : nullptr);
        m_window->Attach(*m_logic);
        m_window->show();
    }

    std::unique_ptr<CQtMainWindow> m_window;
    std::unique_ptr<CVelquistDlg> m_logic;
};

} // namespace velquist::test
