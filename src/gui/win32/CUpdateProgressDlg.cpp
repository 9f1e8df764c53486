#include "CUpdateProgressDlg.h"

#include "platform/windows/WinText.h"
#include "ports/IUpdateDialogs.h"
#include "resource.h"
#include "update/CInternetUpdate.h"

#include <algorithm>
#include <commctrl.h>
#include <mutex>
#include <utility>

namespace velquist {

namespace {

// Messages the worker posts to the dialog.
constexpr UINT kProgressChanged = WM_APP + 10;
constexpr UINT kShowAgain = WM_APP + 11;
constexpr UINT kDisableHide = WM_APP + 12;
constexpr UINT kWorkerClose = WM_APP + 13;

} // namespace

// Carries the worker's requests to the dialog. Status and position are merged: at most one change message
// waits in the queue and it shows the latest state, so a fast transfer never waits for the window.
class CProgressViewProxy final : public IProgressView {
public:
    void Attach(HWND window)
    {
        std::lock_guard lock(m_mutex);
        m_hWnd = window;
    }

    void SetStatusText(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_textChanged = true;
        QueueChange();
    }
    void SetProgressPos(int position) override
    {
        std::lock_guard lock(m_mutex);
        if (position == m_position) {
            return;
        }
        m_position = position;
        m_positionChanged = true;
        QueueChange();
    }
    // Sent, not posted: the Install-or-Save question that follows must find the dialog on screen to own it.
    void ShowAgain() override
    {
        HWND window = nullptr;
        {
            std::lock_guard lock(m_mutex);
            window = m_hWnd;
        }
        if (window != nullptr) {
            ::SendMessageW(window, kShowAgain, 0, 0);
        }
    }
    void DisableHide() override { Post(kDisableHide); }
    void Close() override { Post(kWorkerClose); }

    // On the GUI thread: the changes since the last call.
    void TakeChanges(std::string& text, bool& textChanged, int& position, bool& positionChanged)
    {
        std::lock_guard lock(m_mutex);
        m_changeQueued = false;
        text = m_text;
        textChanged = std::exchange(m_textChanged, false);
        position = m_position;
        positionChanged = std::exchange(m_positionChanged, false);
    }

private:
    void QueueChange() // with m_mutex held
    {
        if (!m_changeQueued && m_hWnd != nullptr) {
            m_changeQueued = ::PostMessageW(m_hWnd, kProgressChanged, 0, 0) != FALSE;
        }
    }
    void Post(UINT message)
    {
        std::lock_guard lock(m_mutex);
        if (m_hWnd != nullptr) {
            ::PostMessageW(m_hWnd, message, 0, 0);
        }
    }

    std::mutex m_mutex;
    HWND m_hWnd = nullptr; // none once the window is gone: calls then do nothing
    std::string m_text;
    bool m_textChanged = false;
    int m_position = 0;
    bool m_positionChanged = false;
    bool m_changeQueued = false;
};

CUpdateProgressDlg::CUpdateProgressDlg(CInternetUpdate& engine)
    : CDialog(IDD_UPDATE_PROGRESS), m_engine(engine), m_view(std::make_shared<CProgressViewProxy>())
{
}

CUpdateProgressDlg::~CUpdateProgressDlg() = default;

std::shared_ptr<IProgressView> CUpdateProgressDlg::View() const
{
    return m_view;
}

BOOL CUpdateProgressDlg::OnInitDialog()
{
    m_view->Attach(GetHwnd());
    CenterOver(::GetWindow(GetHwnd(), GW_OWNER));
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETRANGE32, 0, 10000);
    ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETPOS, 0, 0);
    ::SetWindowTextW(GetHwnd(), Widen(m_engine.m_productName + " Updater").c_str());
    ShowItem(IDCANCEL, true);
    ShowItem(IDC_HIDE, true);
    if (m_initHandler && !m_initHandler()) {
        EndDialog(IDOK);
        return TRUE;
    }
    // The status line as the opening steps left it; the worker's changes follow it.
    if (const std::string status = m_engine.StatusText(); !status.empty()) {
        SetItemText(IDC_PROGRESS_STATUS, status);
    }
    return TRUE;
}

INT_PTR CUpdateProgressDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kProgressChanged: {
        std::string text;
        bool textChanged = false;
        int position = 0;
        bool positionChanged = false;
        m_view->TakeChanges(text, textChanged, position, positionChanged);
        if (textChanged) {
            SetItemText(IDC_PROGRESS_STATUS, text);
        }
        if (positionChanged) {
            ::SendDlgItemMessageW(GetHwnd(), IDC_PROGRESS, PBM_SETPOS, std::clamp(position, 0, 10000), 0);
        }
        return TRUE;
    }
    case kShowAgain:
        if (!::IsWindowVisible(GetHwnd())) {
            ::ShowWindow(GetHwnd(), SW_SHOW);
        }
        return TRUE;
    case kDisableHide:
        EnableItem(IDC_HIDE, false);
        return TRUE;
    case kWorkerClose:
        // The worker is done with the transfer buffer.
        m_engine.FreeTransferBuffer();
        OnCancel();
        return TRUE;
    case WM_CLOSE:
        // Alt+F4 cancels like the Cancel button; the worker may still be using the buffer.
        OnCancel();
        return TRUE;
    default:
        return CDialog::OnMessage(message, wParam, lParam);
    }
}

void CUpdateProgressDlg::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_HIDE && code == BN_CLICKED) {
        ::ShowWindow(GetHwnd(), SW_HIDE); // the download goes on
    } else {
        CDialog::OnCommand(id, code, control);
    }
}

void CUpdateProgressDlg::OnCancel()
{
    m_engine.RequestCancel();
    EndDialog(IDCANCEL);
}

void CUpdateProgressDlg::OnNcDestroy()
{
    m_view->Attach(nullptr);
}

} // namespace velquist
