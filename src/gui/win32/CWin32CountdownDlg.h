#pragma once

#include "CDialog.h"
#include "views/ICountdownView.h"

#include <functional>

namespace velquist {

// The warning's countdown window (template IDD_COUNTDOWN): modeless, topmost, shown without activation, on the
// monitor of the main window. Its buttons reach the core through the handlers it is given; Escape and closing the
// window (WM_CLOSE: Alt+F4, the taskbar) are Abort.
class CWin32CountdownDlg final : public CDialog, public ICountdownView {
public:
    struct Handlers {
        std::function<void()> abort;
        std::function<void(int minutes)> postpone;
        std::function<void()> powerNow;
    };
    // owner: the main window, whose monitor the window appears on.
    CWin32CountdownDlg(std::function<HWND()> owner, Handlers handlers);
    ~CWin32CountdownDlg() override;

    void ShowCountdown(const CountdownLabels& labels, const std::string& text) override;
    void SetCountdownText(const std::string& text) override;
    void HideCountdown() override;
    bool IsCountdownShown() const override;

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(int id, int code, HWND control) override;

private:
    void ShowPostponeMenu();
    void PlaceOnOwnerMonitor();

    std::function<HWND()> m_owner;
    Handlers m_handlers;
    CountdownLabels m_labels;
};

} // namespace velquist
