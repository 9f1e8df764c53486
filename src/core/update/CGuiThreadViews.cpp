/*
 * Lets a worker use dialogs, message boxes and the progress view, which run on the GUI thread.
 * CGuiThreadViews blocks its caller until the user has answered or the cancellation is set, and
 * then returns a fixed fallback. CProgressRelay doesn't wait: it stores the latest text and
 * position under m_mutex and posts a Flush that hands them to the view.
 */
#include "CGuiThreadViews.h"

#include "threading/GuiThreadCall.h"

#include <optional>
#include <utility>

namespace velquist {

CGuiThreadViews::CGuiThreadViews(UpdateViews views, std::shared_ptr<CCancellation> cancel)
    : m_views(views), m_cancel(std::move(cancel))
{
}

int CGuiThreadViews::RunInstallSave(const InstallSaveTexts& texts)
{
    // texts is captured by copy because a cancel can send the caller back with -1 while the dialog
    // is still running on the GUI thread.
    return CallOnGuiThread(
        m_views.gui, m_cancel, kNoGuiDeadline,
        [&dialogs = m_views.dialogs, texts] { return dialogs.RunInstallSave(texts); }, -1);
}

std::optional<std::string> CGuiThreadViews::RunSaveFileDialog(const SaveFileRequest& request,
                                                              const std::string& startPath)
{
    return CallOnGuiThread(
        m_views.gui, m_cancel, kNoGuiDeadline,
        [&dialogs = m_views.dialogs, request, startPath] { return dialogs.RunSaveFileDialog(request, startPath); },
        std::optional<std::string>());
}

ProxyCredentialsAnswer CGuiThreadViews::RunProxyCredentials()
{
    return CallOnGuiThread(
        m_views.gui, m_cancel, kNoGuiDeadline, [&dialogs = m_views.dialogs] { return dialogs.RunProxyCredentials(); },
        ProxyCredentialsAnswer {});
}

bool CGuiThreadViews::CloseApplicationWindows(const std::string& title)
{
    return CallOnGuiThread(
        m_views.gui, m_cancel, kNoGuiDeadline,
        [&dialogs = m_views.dialogs, title] { return dialogs.CloseApplicationWindows(title); }, false);
}

int CGuiThreadViews::Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon)
{
    return CallOnGuiThread(
        m_views.gui, m_cancel, kNoGuiDeadline,
        [&boxes = m_views.boxes, text, caption, buttons, icon] { return boxes.Show(text, caption, buttons, icon); },
        DismissedAnswer(buttons));
}

CProgressRelay::CProgressRelay(IGuiThread& gui, IRetrievalProgress& view) : m_gui(gui), m_view(&view) { }

void CProgressRelay::Detach()
{
    // The tasks posted here read m_view on the GUI thread without m_mutex, so it must be cleared
    // on that thread too.
    m_view = nullptr;
}

void CProgressRelay::SetStatusText(const std::string& text)
{
    std::unique_lock lock(m_mutex);
    m_text = text;
    m_textChanged = true;
    Changed(lock);
}

void CProgressRelay::SetProgressPos(int position)
{
    std::unique_lock lock(m_mutex);
    // A repeated position is dropped only once it has been flushed; while it is still pending, the
    // call gives it another chance to be posted.
    if (position == m_position && !m_positionChanged) {
        return;
    }
    m_position = position;
    m_positionChanged = true;
    Changed(lock);
}

void CProgressRelay::Changed(std::unique_lock<std::mutex>& lock)
{
    // A change held back now goes with the next one after kRefresh, or before the next request.
    if (!m_flushQueued && std::chrono::steady_clock::now() - m_lastPost >= kRefresh) {
        PostFlush(lock);
    }
}

void CProgressRelay::PostFlush(std::unique_lock<std::mutex>&)
{
    // Called with m_mutex held. The flag keeps further changes from queueing a second flush until
    // Flush clears it.
    m_flushQueued = true;
    m_lastPost = std::chrono::steady_clock::now();
    m_gui.Post([self = shared_from_this()] { self->Flush(); });
}

template<class F> void CProgressRelay::PostAfterFlush(F call)
{
    // Flushing first shows the view any held-back text and position before the request, so a final
    // status isn't lost behind Close. The captured self keeps the relay alive until the task is
    // gone.
    m_gui.Post([self = shared_from_this(), call = std::move(call)] {
        self->Flush();
        if (self->m_view != nullptr) {
            call(*self->m_view);
        }
    });
}

void CProgressRelay::ShowAgain()
{
    PostAfterFlush([](IRetrievalProgress& view) { view.ShowAgain(); });
}

void CProgressRelay::DisableHide()
{
    PostAfterFlush([](IRetrievalProgress& view) { view.DisableHide(); });
}

void CProgressRelay::Close()
{
    PostAfterFlush([](IRetrievalProgress& view) { view.Close(); });
}

void CProgressRelay::Flush()
{
    std::string text;
    bool textChanged = false;
    int position = 0;
    bool positionChanged = false;
    {
        std::lock_guard lock(m_mutex);
        m_flushQueued = false;
        // Flags are taken and cleared under the lock, but the view is called after it is released,
        // so a slow view doesn't block the worker's setters.
        textChanged = std::exchange(m_textChanged, false);
        if (textChanged) {
            text = m_text;
        }
        positionChanged = std::exchange(m_positionChanged, false);
        position = m_position;
    }
    if (m_view == nullptr) {
        return;
    }
    if (textChanged) {
        m_view->SetStatusText(text);
    }
    if (positionChanged) {
        m_view->SetProgressPos(position);
    }
}

} // namespace velquist
