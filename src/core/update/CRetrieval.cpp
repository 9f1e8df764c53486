// The retrieval worker: size probe, download, size and signature checks, and the hand-over by Install or Save As.
#include "CRetrieval.h"

#include "CUpdateRequests.h"
#include "IRetrievalProgress.h"
#include "SelfInstall.h"
#include "UpdateDialogs.h"
#include "UpdateSignature.h"
#include "UpdateViews.h"
#include "VelquistConfig.h"
#include "VersionFile.h"
#include "base/PathNames.h"
#include "base/Texts.h"
#include "ports/IFileInstaller.h"
#include "ports/IFileOutput.h"
#include "ports/IFileSystem.h"
#include "ports/IProgramLauncher.h"
#include "settings/CSettings.h"
#include "threading/CCancellation.h"
#include "views/IMessageBox.h"

#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace velquist {

namespace {

// Writes text into a file made new at path (one left there before is removed first).
bool WriteWholeFile(IFileOutput& files, IFileSystem& fileSystem, const std::string& path, const std::string& text)
{
    fileSystem.DeleteFileAt(path);
    std::unique_ptr<IOutputFile> output = files.Create(path);
    if (!output) {
        return false;
    }
    const bool written = output->Write(text.data(), text.size());
    return output->Close() && written;
}

} // namespace

bool HavePrivateFolder(const std::string& tempFolder, const std::string& productName, IMessageBox& boxes)
{
    // A full folder path with its closing separator ("C:\\...\\" on Windows, "/.../" elsewhere).
    if (IsAbsolutePath(tempFolder) && IsPathSeparator(tempFolder.back())) {
        return true;
    }
    boxes.Show(FormatText(TextId::UpdateNoPrivateFolder, {productName}), std::string(Text(TextId::CaptionError)),
               MbButtons::Ok, MbIcon::Error);
    return false;
}

bool CRetrieval::FetchSignature(std::string& text)
{
    char buffer[kVersionBufferSize];
    const UrlDescriptors& url = m_job.descriptors;
    if (!m_job.requests.FetchVersionText(url.m_downloadDir, url.m_updateFile + kSignatureSuffix, url.m_downloadHost,
                                         buffer)) {
        return false;
    }
    // A signature that fills the whole buffer may go on beyond it: it is not one of ours.
    text.assign(buffer, strnlen(buffer, sizeof buffer));
    return text.size() < sizeof buffer;
}

CRetrieval::CRetrieval(const RetrievalJob& job)
    : m_job(job), m_downloadPath(job.settings.tempFolder + kDownloadFileName)
{
}

CRetrieval::~CRetrieval() = default;

UpdateResult CRetrieval::Run()
{
    std::optional<UpdateResult> end = Prepare();
    if (!end) {
        end = Download();
    }
    if (!end) {
        end = Check();
    }
    return end ? *end : Offer();
}

std::optional<UpdateResult> CRetrieval::Prepare()
{
    const UrlDescriptors& url = m_job.descriptors;
    const CCancellation& cancel = m_job.cancel;
    // Without a private folder the download would land wherever relative names lead: nothing is fetched.
    if (!HavePrivateFolder(m_job.settings.tempFolder, url.m_productName, m_job.boxes)) {
        return UpdateResult::Failed;
    }
    // The probe and the signature are small answers: a server that trickles them is given up on in time.
    m_job.requests.SetDeadline(std::chrono::steady_clock::now() + m_job.settings.requestDeadline);
    m_expectedSize = m_job.requests.QueryRemoteSize(url.m_updateFile, url.m_downloadHost, url.m_downloadDir);
    if (cancel.IsCancelled()) {
        return UpdateResult::Cancelled;
    }
    if (m_expectedSize == -1) {
        m_job.boxes.Show(m_job.requests.LastErrorText(), std::string(Text(TextId::CaptionError)), MbButtons::Ok,
                         MbIcon::Information);
        return UpdateResult::NothingToReport;
    }
    try {
        m_buffer.assign(CUpdateRequests::kTransferBufferSize, '\0');
    } catch (const std::bad_alloc&) {
        m_job.boxes.Show(std::string(Text(TextId::UpdateNoMemory)), std::string(Text(TextId::CaptionMemoryError)),
                         MbButtons::Ok, MbIcon::Error);
        return UpdateResult::NothingToReport;
    }
    m_bHaveSignature = FetchSignature(m_signature);
    m_job.requests.SetDeadline(std::chrono::steady_clock::time_point::max());
    if (cancel.IsCancelled()) {
        return UpdateResult::Cancelled;
    }
    return std::nullopt;
}

std::optional<UpdateResult> CRetrieval::Download()
{
    const UrlDescriptors& url = m_job.descriptors;
    // A copy left from an earlier update goes first: the download is always a file made new by this run.
    m_job.fileSystem.DeleteFileAt(m_downloadPath);
    const int total = m_job.requests.DownloadFile(m_downloadPath, url.m_downloadHost, url.m_downloadDir,
                                                  url.m_updateFile, m_buffer.data(), static_cast<int>(m_buffer.size()),
                                                  m_expectedSize, m_job.progress);
    const DownloadVerdict verdict = m_job.requests.LastDownloadVerdict();
    // Everything from here on reads this open file, not whatever the path names by then.
    m_download = m_job.requests.TakeDownloadedFile();
    if (verdict == DownloadVerdict::Cancelled || m_job.cancel.IsCancelled()) {
        Discard();
        return UpdateResult::Cancelled;
    }
    if (verdict != DownloadVerdict::Complete || total != m_expectedSize || !m_download) {
        Discard();
        const std::string support = config::kSupportEmail;
        const std::string text
            = FormatText(verdict == DownloadVerdict::NotFound ? TextId::UpdateFileNotFound : TextId::UpdateWrongSize,
                         {url.m_updateFile, support});
        m_job.boxes.Show(text, std::string(), MbButtons::Ok, MbIcon::Error);
        return UpdateResult::Failed;
    }
    // Read only from here, and held so where the system allows: what is checked is what is saved or started.
    if (!m_download->Seal()) {
        Discard();
        m_job.boxes.Show(std::string(Text(TextId::UpdateNotSealed)), std::string(Text(TextId::CaptionError)),
                         MbButtons::Ok, MbIcon::Error);
        return UpdateResult::Failed;
    }
    return std::nullopt;
}

std::optional<UpdateResult> CRetrieval::Check()
{
    const UrlDescriptors& url = m_job.descriptors;
    // Nothing is offered that the release key has not signed, as this very version, newer than this program.
    const VersionRule rule = VersionRule::NewerThan(m_job.remoteVersion, m_job.runningVersion, url.m_updateFile);
    const ByteSource bytes
        = [this](const std::function<void(const char*, std::size_t)>& sink) { return m_download->ReadAll(sink); };
    const SignatureResult check = m_bHaveSignature
        ? VerifyUpdateSignature(bytes, m_signature, m_job.settings.publicKey, rule)
        : SignatureResult {};
    if (check.status != SignatureCheck::Ok) {
        Discard();
        m_job.boxes.Show(FormatText(TextId::UpdateNotAccepted, {url.m_productName, SignatureCheckText(check, rule)}),
                         std::string(Text(TextId::CaptionError)), MbButtons::Ok, MbIcon::Error);
        return UpdateResult::Failed;
    }
    if (m_job.cancel.IsCancelled()) {
        Discard();
        return UpdateResult::Cancelled;
    }
    return std::nullopt;
}

UpdateResult CRetrieval::Offer()
{
    m_job.progress.ShowAgain();
    const int choice = AskInstallOrSave();
    m_job.progress.DisableHide();
    if (m_job.cancel.IsCancelled()) {
        Discard();
        return UpdateResult::Cancelled;
    }
    return choice == 1 ? Install(*m_download, m_downloadPath, m_signature) : SaveAs(*m_download);
}

int CRetrieval::AskInstallOrSave()
{
    const std::string& product = m_job.descriptors.m_productName;
    // A folder this user cannot change (a package manager's) can still get a saved copy.
    const std::string programFolder = FolderOf(m_job.settings.programPath);
    if (!programFolder.empty() && m_job.files.CanReplaceFilesIn(programFolder)) {
        InstallSaveTexts texts;
        texts.firstButton = Text(TextId::OfferInstall);
        texts.secondButton = Text(TextId::OfferSaveAs);
        texts.message = FormatText(TextId::OfferMessage, {product});
        return m_job.dialogs.RunInstallSave(texts);
    }
    // Nothing is closed: the running copy stays, and the new build can be saved for the system's own way.
    m_job.boxes.Show(FormatText(TextId::UpdateByPackageManager, {product, programFolder, product}), std::string(),
                     MbButtons::Ok, MbIcon::Information);
    return 0;
}

void CRetrieval::Discard()
{
    // Closed before its name goes: an open file cannot be removed on every system.
    if (m_download) {
        m_download->Close();
    }
    m_job.fileSystem.DeleteFileAt(m_downloadPath);
}

UpdateResult CRetrieval::Install(IOutputFile& download, const std::string& downloadPath, const std::string& signature)
{
    // The downloaded copy checks its signature again before it replaces this program.
    const std::string signaturePath = downloadPath + kSignatureSuffix;
    if (!WriteWholeFile(m_job.output, m_job.fileSystem, signaturePath, signature)) {
        m_job.boxes.AppMessage(std::string(Text(TextId::UpdateFileWriteError)));
        return UpdateResult::Failed;
    }
    // The copy started is the one checked: still this very file, in a folder no one else can change.
    if (!download.StillAt(downloadPath)) {
        m_job.fileSystem.DeleteFileAt(signaturePath);
        m_job.boxes.Show(std::string(Text(TextId::UpdateChangedAfterCheck)), std::string(Text(TextId::CaptionError)),
                         MbButtons::Ok, MbIcon::Error);
        return UpdateResult::Failed;
    }
    CSettings(m_job.store).WriteText(Setting::RunLocation, FolderOf(m_job.settings.programPath));
    // Held until the new process has it: it is started from this very file or not at all.
    const bool started = m_job.launcher.StartHeld(downloadPath, std::string(), download);
    download.Close();
    if (!started) {
        m_job.fileSystem.DeleteFileAt(signaturePath);
        m_job.boxes.Show(std::string(Text(TextId::UpdateNotStarted)), std::string(Text(TextId::CaptionError)),
                         MbButtons::Ok, MbIcon::Error);
        return UpdateResult::Failed;
    }
    // The running copy's windows bear the application title, which the main window shows as its caption.
    m_job.dialogs.CloseApplicationWindows(config::kAppTitle);
    return UpdateResult::InstallerStarted;
}

UpdateResult CRetrieval::SaveAs(IOutputFile& download)
{
    std::string fileBuffer = m_job.settings.tempFolder + m_job.descriptors.m_updateFile;
    std::string titleBuffer;
    if (!ChooseSavePath(m_job.dialogs, m_job.boxes, m_job.store, m_job.fileSystem, m_job.utility, fileBuffer,
                        titleBuffer)) {
        return m_job.cancel.IsCancelled() ? UpdateResult::Cancelled : UpdateResult::NothingSaved;
    }
    for (;;) {
        m_job.progress.SetStatusText(std::string(Text(TextId::ProgressSaving)));
        const std::string error = download.CopyTo(fileBuffer);
        if (error.empty()) {
            return UpdateResult::NothingToReport;
        }
        m_job.boxes.Show(FormatText(TextId::UpdateSaveFailed, {error}), std::string(Text(TextId::CaptionError)),
                         MbButtons::Ok, MbIcon::Error);
        if (!ChooseSavePath(m_job.dialogs, m_job.boxes, m_job.store, m_job.fileSystem, m_job.utility, fileBuffer,
                            titleBuffer)) {
            return m_job.cancel.IsCancelled() ? UpdateResult::Cancelled : UpdateResult::NothingSaved;
        }
    }
}

} // namespace velquist
