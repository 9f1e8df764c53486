/*
 * Runs the progress dialog between a view and the update engine. DoModal sets the view pointer and
 * blocks in RunModal; meanwhile the view calls OnInitDialog, which has the engine start its work,
 * and the cancel and hide handlers, while the retrieval's calls update the text and the bar. User
 * and retrieval both finish through End, and the view pointer is valid only until DoModal returns.
 */
#include "CUpdateProgress.h"

#include "CInternetUpdate.h"
#include "base/Texts.h"
#include "views/IMessageBox.h"
#include "views/IProgressView.h"

#include <algorithm>

namespace velquist {

std::string UpdaterTitle(const std::string& productName)
{
    return FormatText(TextId::ProgressTitle, {productName});
}

CUpdateProgress::CUpdateProgress(CInternetUpdate& engine) : m_engine(engine) { }

int CUpdateProgress::DoModal(IProgressView& view)
{
    m_pView = &view;
    m_strStatus.clear();
    m_nPosition = 0;
    m_bHidden = false;
    m_bEnded = false;
    m_bCancelled = false;
    const int result = view.RunModal(*this);
    // The worker may still be posting: from here on its calls reach nothing.
    m_engine.DetachProgressView();
    m_pView = nullptr;
    return result;
}

void CUpdateProgress::OnInitDialog()
{
    m_strTitle = UpdaterTitle(m_engine.Descriptors().m_productName);
    m_pView->SetTitle(m_strTitle);
    m_pView->SetProgressRange(kProgressRange);
    m_pView->SetProgressPos(0);
    // False means nothing was started, so no Close can be expected: the dialog has to end itself
    // here.
    if (!m_engine.OnInitDialog(*this)) {
        End(IDOK);
        return;
    }
    // The dialog may have ended during the engine's call, for instance through Close; it gets no
    // Hide button then.
    if (!m_bEnded) {
        m_pView->ShowHideButton();
    }
}

void CUpdateProgress::OnCancel()
{
    if (m_bEnded) {
        return;
    }
    m_bCancelled = true;
    m_engine.OnCancel();
    End(IDCANCEL);
}

void CUpdateProgress::OnHide()
{
    m_bHidden = true;
    m_pView->ShowWindow(false);
}

void CUpdateProgress::SetStatusText(const std::string& text)
{
    m_strStatus = text;
    m_pView->SetStatusText(text);
}

void CUpdateProgress::SetProgressPos(int position)
{
    m_nPosition = std::clamp(position, 0, kProgressRange);
    m_pView->SetProgressPos(m_nPosition);
}

void CUpdateProgress::ShowAgain()
{
    if (!m_bEnded && m_bHidden) {
        m_bHidden = false;
        m_pView->ShowWindow(true);
    }
}

void CUpdateProgress::DisableHide()
{
    m_pView->DisableHideButton();
}

void CUpdateProgress::Close()
{
    End(IDCANCEL);
}

void CUpdateProgress::End(int result)
{
    // The first result stands: after a cancel, a late Close does not end the dialog a second time.
    if (!m_bEnded) {
        m_bEnded = true;
        m_pView->EndDialog(result);
    }
}

} // namespace velquist
