#pragma once

#include "IRetrievalProgress.h"
#include "UpdateViews.h"
#include "threading/CCancellation.h"
#include "views/IMessageBox.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace velquist {

// The update's views as a worker uses them: each call goes to the GUI thread through CallOnGuiThread and the
// worker waits for the answer. A cancel releases a waiting worker at once with the answer of a dismissed
// dialog (and a call made after the cancel shows nothing); the dialog itself is the front end's to close.
class CGuiThreadViews final : public IUpdateDialogs, public IMessageBox {
public:
    CGuiThreadViews(UpdateViews views, std::shared_ptr<CCancellation> cancel);

    int RunInstallSave(const InstallSaveTexts& texts) override;
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override;
    ProxyCredentialsAnswer RunProxyCredentials() override;
    bool CloseApplicationWindows(const std::string& title) override;
    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    UpdateViews m_views;
    std::shared_ptr<CCancellation> m_cancel;
};

// The progress dialog as the retrieval worker drives it. Calls return at once and reach the view on the GUI
// thread in the order made; status and position updates are merged so that the window gets at most one
// every kRefresh (the latest state, shown before any later request). Detach, on the GUI thread, cuts it
// from a view that is going away.
class CProgressRelay final : public IRetrievalProgress, public std::enable_shared_from_this<CProgressRelay> {
public:
    static constexpr std::chrono::milliseconds kRefresh {30};

    CProgressRelay(IGuiThread& gui, IRetrievalProgress& view);
    void Detach();

    void SetStatusText(const std::string& text) override;
    void SetProgressPos(int position) override;
    void ShowAgain() override;
    void DisableHide() override;
    void Close() override;

private:
    void Changed(std::unique_lock<std::mutex>& lock);
    void PostFlush(std::unique_lock<std::mutex>& lock);
    template<class F> void PostAfterFlush(F call);
    void Flush(); // on the GUI thread

    IGuiThread& m_gui;
    IRetrievalProgress* m_view; // used on the GUI thread only
    std::mutex m_mutex;
    std::string m_text;
    bool m_textChanged = false;
    int m_position = 0;
    bool m_positionChanged = false;
    bool m_flushQueued = false;
    std::chrono::steady_clock::time_point m_lastPost;
};

} // namespace velquist
