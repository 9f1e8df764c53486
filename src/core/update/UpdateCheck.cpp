// The update check and the opening of the progress dialog.
#include "CInternetUpdate.h"
#include "SelfInstall.h"
#include "VelquistConfig.h"
#include "VersionFile.h"
#include "ports/IMessageBox.h"
#include "ports/INetworkState.h"
#include "ports/IUpdateDialogs.h"
#include "settings/CUtilityClass.h"
#include "settings/Registry.h"

#include <cstdlib>

namespace velquist {

// A non-empty VELQUIST_UPDATE_HOST replaces the built-in host for the version file and the
// download alike; a variable set to nothing counts as unset.
void CInternetUpdate::SetUrlDescriptors(const std::string& versionText)
{
    const char* host = std::getenv("VELQUIST_UPDATE_HOST");
    const std::string server = host != nullptr && host[0] != '\0' ? host : config::kUpdateHost;
    m_versionHost = server;
    m_versionDir = "ftp";
    m_versionFile = "velquist.ver";
    m_downloadHost = server;
    m_downloadDir = "/ftp/bin";
    m_updateFile = kProgramFileName;
    m_productName = config::kProductName;
    UtilityObject().m_strRegistryName = config::kProductName;
    m_programVersion = Atoi(versionText);
}

// Returns 1 only when the dialog reports 1, its first button. A missing network, a failed fetch
// and a declined offer all give 0, so the caller cannot tell them apart.
int CInternetUpdate::CheckForUpdate()
{
    if (m_programVersion == 0) {
        MessageBoxes().AppMessage("Error,  Version is zero");
        return 0;
    }
    if (m_pNetworkState != nullptr && !m_pNetworkState->IsConnected()) {
        return 0;
    }
    char buffer[kVersionBufferSize];
    if (!FetchVersionText(m_versionDir, m_versionFile, m_versionHost, buffer)) {
        return 0;
    }
    const int remote = ReadVersionNumber(buffer, sizeof buffer);
    // Stored before the comparison, so the members are set even when nothing newer is there. With
    // 1007 running, a remote 1007 returns 0 and 1008 leads to the question.
    m_remoteVersion = remote;
    m_remoteVersionText = FormatVersionText(remote);
    if (remote == 0 || remote <= m_programVersion) {
        return 0;
    }
    InstallSaveTexts texts;
    texts.firstButton = "Yes";
    texts.secondButton = "No";
    texts.message
        = "A new " + m_productName + " (" + m_remoteVersionText + ") is available\n\nDo you want to download it now?";
    return UpdateDialogs().RunInstallSave(texts) == 1 ? 1 : 0;
}

// The worker starts last, once descriptors, private folder, size and buffer are in place; false
// means this call started no thread.
bool CInternetUpdate::OnInitDialog()
{
    SetStatusText("Checking for an update ");
    if (m_versionHost.empty() || m_versionDir.empty() || m_versionFile.empty() || m_downloadHost.empty()
        || m_downloadDir.empty() || m_updateFile.empty()) {
        MessageBoxes().AppMessage("URL descriptors are not valid, Update cannot continue.");
        return false;
    }
    if (!HavePrivateFolder()) {
        return false;
    }
    m_expectedSize = QueryRemoteSize(m_updateFile, m_downloadHost, m_downloadDir);
    if (m_expectedSize == -1) {
        MessageBoxes().Show(LastErrorText(), "Error", MbButtons::Ok, MbIcon::Information);
        return false;
    }
    if (!AllocateTransferBuffer()) {
        MessageBoxes().Show("Error,  could not allocate buffer memory", "Memory Error", MbButtons::Ok, MbIcon::Error);
        return false;
    }
    StartWorker();
    return true;
}

void CInternetUpdate::StartWorker()
{
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // worker is joined first, which blocks until it has finished.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    {
        // Set before the thread exists, so that a WaitForWorker called right afterwards cannot
        // take the worker for one already done.
        std::lock_guard lock(m_workerMutex);
        m_workerRunning = true;
    }
    m_workerClosedDialog = false;
    m_worker = std::thread([this] { UpdateThreadProc(this); });
}

void CInternetUpdate::EndWorker()
{
    std::lock_guard lock(m_workerMutex);
    m_workerRunning = false;
    m_workerEnded.notify_all();
}

// After a timeout the thread stays joinable and the call can be repeated. It must not run on the
// worker, which cannot join itself.
bool CInternetUpdate::WaitForWorker(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(m_workerMutex);
        if (!m_workerEnded.wait_for(lock, timeout, [this] { return !m_workerRunning; })) {
            return false;
        }
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    return true;
}

int UpdateThreadProc(CInternetUpdate* engine)
{
    if (engine == nullptr) {
        return 1;
    }
    const int exitCode = engine->RetrieveUpdate();
    engine->EndWorker();
    return exitCode;
}

} // namespace velquist
