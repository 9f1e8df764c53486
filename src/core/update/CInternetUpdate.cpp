#include "CInternetUpdate.h"

#include "ports/IUpdateDialogs.h"

namespace velquist {

CInternetUpdate::CInternetUpdate() = default;
CInternetUpdate::~CInternetUpdate()
{
    // A worker still running was left behind by a cancelled dialog; the flag ends its transfer.
    RequestCancel();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::string CInternetUpdate::LastErrorText() const
{
    std::lock_guard lock(m_mutex);
    return m_lastErrorText;
}

std::string CInternetUpdate::StatusText() const
{
    std::lock_guard lock(m_mutex);
    return m_statusText;
}

void CInternetUpdate::SetStatusText(const std::string& text)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_statusText == text) {
            return;
        }
        m_statusText = text;
    }
    if (m_progressView != nullptr) {
        m_progressView->SetStatusText(text);
    }
}

void CInternetUpdate::SetProgressPos(int position)
{
    if (m_progressView != nullptr) {
        m_progressView->SetProgressPos(position);
    }
}

bool CInternetUpdate::AllocateTransferBuffer()
{
    m_bufferSize = kTransferBufferSize;
    m_transferStorage.assign(static_cast<std::size_t>(m_bufferSize), '\0');
    m_transferBuffer = m_transferStorage.data();
    return true;
}

void CInternetUpdate::FreeTransferBuffer()
{
    m_transferBuffer = nullptr;
    std::vector<char>().swap(m_transferStorage);
}

} // namespace velquist
