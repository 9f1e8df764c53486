#pragma once

#include "CDialog.h"

#include <functional>
#include <memory>

namespace velquist {

class CInternetUpdate;
class IProgressView;
class CProgressViewProxy;

// The update's progress dialog (template 133): status line, progress bar 0..10000, Hide and Cancel. It shows
// the engine's state; the retrieval worker drives it through View(), from its own thread.
class CUpdateProgressDlg final : public CDialog {
public:
    explicit CUpdateProgressDlg(CInternetUpdate& engine);
    ~CUpdateProgressDlg() override;

    std::shared_ptr<IProgressView> View() const;
    // The opening steps, run once the window exists; false ends the dialog at once.
    void SetInitHandler(std::function<bool()> handler) { m_initHandler = std::move(handler); }

protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnCommand(int id, int code, HWND control) override;
    void OnCancel() override;
    void OnNcDestroy() override;

private:
    CInternetUpdate& m_engine;
    std::shared_ptr<CProgressViewProxy> m_view;
    std::function<bool()> m_initHandler;
};

} // namespace velquist
