#pragma once

#include "CDialog.h"
#include "COptions.h"
#include "CWin32TrayIcon.h"
#include "ports/IClock.h"
#include "scheduler/Schedule.h"
#include "scheduler/ShutdownWarning.h"
#include "update/CInternetUpdate.h"

#include <memory>
#include <optional>

namespace velquist {

// The main window (template 102): the two pickers, Start and Stop, the status line, the Help and Tools menus
// and the three window timers of a schedule. A thin view: the schedule's rules, the countdown and the update
// are the core's.
class CVelquistDlg final : public CDialog, private IShutdownWindow {
public:
    explicit CVelquistDlg(const IClock* clock = nullptr);
    ~CVelquistDlg() override;

    // Timer ids of the window.
    enum TimerId : UINT_PTR { kUpdateTimer = 0, kScheduleTimer = 1, kShutdownTimer = 2 };

    // The platform pieces of a retrieval; given by the program's assembly before the window runs.
    void UseRetrievalServices(RetrievalServices services) { m_retrievalServices = std::move(services); }

    bool IsTimerRunning() const { return m_bTimerRunning; }
    const std::string& Status() const { return m_strStatus; }

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnOK() override;
    void OnCancel() override;
    void OnNcDestroy() override;

private:
    void OnStartTimer();
    void OnStopTimer();
    void OnTimer(UINT_PTR id);
    void OnClose();
    bool OnSysCommand(WPARAM id);
    void OnUpdateTimer();
    void RunUpdateDialog();
    void OnAbout();
    void OnOptions();
    void UpdateData();
    void HideToTray();

    // The pickers: T whole, D's calendar date; an unreadable picker counts as the time value 0.
    std::time_t TimePickerValue() const;
    CivilDate DatePickerValue() const;
    void SetTimePickerValue(std::time_t value);
    std::time_t ChosenMomentFromPickers() const;

    // The countdown's view of the window.
    void SetShutdownTimer(int periodMs) override;
    void KillShutdownTimer() override;
    void SetStatus(const std::string& text) override;
    void ShowWindow(bool foreground) override;
    void StopTimer() override;

    CSystemClock m_systemClock;
    const IClock* m_pClock;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    CInternetUpdate m_update;
    bool m_bTimerRunning = false;
    std::string m_strStatus;
    COptions m_options;
    std::unique_ptr<CWin32TrayIcon> m_tray;
    std::unique_ptr<CShutdownWarning> m_shutdown;
    std::optional<RetrievalServices> m_retrievalServices;
};

} // namespace velquist
