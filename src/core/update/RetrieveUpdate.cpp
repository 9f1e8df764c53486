// The retrieval worker: download, size and signature checks, and the hand-over by Install or Save As.
#include "CInternetUpdate.h"
#include "SelfInstall.h"
#include "UpdateDialogs.h"
#include "UpdateSignature.h"
#include "VelquistConfig.h"
#include "VersionFile.h"
#include "app/PathNames.h"
#include "ports/IFileInstaller.h"
#include "ports/IFileOutput.h"
#include "ports/IMessageBox.h"
#include "ports/IProgramLauncher.h"
#include "ports/IUpdateDialogs.h"
#include "settings/Registry.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace velquist {

namespace {

void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(FsPath(path), ignored);
}

// Writes text into a file made new at path (one left there before is removed first).
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    RemoveFile(path);
    std::unique_ptr<IOutputFile> output = FileOutput().Create(path);
    if (!output) {
        return false;
    }
    const bool written = output->Write(text.data(), text.size());
    return output->Close() && written;
}

void ReportNoPrivateFolder(const std::string& productName)
{
    MessageBoxes().Show(productName
                            + " cannot download the update, because it has no private temporary folder to keep it "
                              "in: the folder is missing, belongs to another user or can be opened by others.\n\n"
                              "Nothing was downloaded.",
                        "Error", MbButtons::Ok, MbIcon::Error);
}

} // namespace

bool CInternetUpdate::FetchSignature(std::string& text)
{
    char buffer[kVersionBufferSize];
    if (!FetchVersionText(m_downloadDir, m_updateFile + kSignatureSuffix, m_downloadHost, buffer)) {
        return false;
    }
    // A signature that fills the whole buffer may go on beyond it: it is not one of ours.
    text.assign(buffer, strnlen(buffer, sizeof buffer));
    return text.size() < sizeof buffer;
}

void CInternetUpdate::CloseProgressDialog(int result)
{
    m_result = result;
    m_workerClosedDialog = true;
    if (IProgressView* view = ProgressView()) {
        view->Close();
    }
}

bool CInternetUpdate::HavePrivateFolder()
{
    // A full folder path with its closing separator ("C:\\...\\" on Windows, "/.../" elsewhere).
    const std::string& folder = m_services.tempFolder;
    if (IsAbsolutePath(folder) && IsPathSeparator(folder.back())) {
        return true;
    }
    ReportNoPrivateFolder(m_productName);
    return false;
}

int CInternetUpdate::RetrieveUpdate()
{
    // Without a private folder the download would land wherever relative names lead: nothing is fetched.
    if (!HavePrivateFolder()) {
        CloseProgressDialog(-1);
        return 1;
    }
    const std::string downloadPath = m_services.tempFolder + kDownloadFileName;
    const std::string signaturePath = downloadPath + kSignatureSuffix;
    const std::string programFolder = FolderOf(m_services.programPath);
    const std::string support = config::kSupportEmail;

    // A cancel ends the retrieval without a word from here: the dialog has already gone, and the main
    // window tells the user.
    std::string signature;
    const bool haveSignature = !CancelRequested() && FetchSignature(signature);
    if (CancelRequested()) {
        return 0;
    }

    // A copy left from an earlier update goes first: the download is always a file made new by this run.
    RemoveFile(downloadPath);
    const int total = DownloadFile(downloadPath, m_downloadHost, m_downloadDir, m_updateFile, m_transferBuffer,
                                   m_bufferSize, m_expectedSize);
    const DownloadVerdict verdict = LastDownloadVerdict();
    // Everything from here on reads this open file, not whatever the path names by then.
    const std::unique_ptr<IOutputFile> download = TakeDownloadedFile();
    // Closed before its name goes: an open file cannot be removed on every system.
    const auto discard = [&download, &downloadPath] {
        if (download) {
            download->Close();
        }
        RemoveFile(downloadPath);
    };
    if (verdict == DownloadVerdict::Cancelled || CancelRequested()) {
        discard();
        return 0;
    }
    if (verdict != DownloadVerdict::Complete || total != m_expectedSize || !download) {
        discard();
        const std::string text = verdict == DownloadVerdict::NotFound
            ? "Error reading update,  " + m_updateFile + " file not found.  Please inform " + support
            : "Error reading update,  " + m_updateFile + " filesize not as expected. Please inform " + support;
        MessageBoxes().Show(text, std::string(), MbButtons::Ok, MbIcon::Error);
        CloseProgressDialog(-1);
        return 1;
    }

    // Nothing is offered that the release key has not signed, as this very version, newer than this program.
    const VersionRule rule = VersionRule::NewerThan(m_remoteVersion, m_runningVersion);
    const ByteSource bytes
        = [&download](const std::function<void(const char*, std::size_t)>& sink) { return download->ReadAll(sink); };
    const SignatureResult check
        = haveSignature ? VerifyUpdateSignature(bytes, signature, m_services.publicKey, rule) : SignatureResult {};
    if (check.status != SignatureCheck::Ok) {
        discard();
        MessageBoxes().Show("The downloaded " + m_productName
                                + " update was not accepted, because its signature check failed.\n\n"
                                + SignatureCheckText(check, rule)
                                + "\n\nNothing was installed or saved, and the downloaded file has been removed.",
                            "Error", MbButtons::Ok, MbIcon::Error);
        CloseProgressDialog(-1);
        return 1;
    }
    if (CancelRequested()) {
        discard();
        return 0;
    }

    if (IProgressView* view = ProgressView()) {
        view->ShowAgain();
    }
    // A folder this user cannot change (a package manager's) can still get a saved copy.
    int choice = 0;
    if (m_services.files != nullptr && !programFolder.empty() && m_services.files->CanReplaceFilesIn(programFolder)) {
        InstallSaveTexts texts;
        texts.firstButton = "Install";
        texts.secondButton = "Save As";
        texts.message = m_productName
            + " update retrieved\n\nClick 'Save As' to save a copy.\nClick 'Install' to install the update,\n"
              "Velquist will be closed.";
        choice = UpdateDialogs().RunInstallSave(texts);
    } else {
        MessageBoxes().Show(m_productName + " cannot install the update, because you cannot change the files in "
                                + programFolder
                                + " (the system's package manager may look after them).\n\nSave the update with "
                                  "'Save As' instead, or install it the way "
                                + m_productName + " was installed.",
                            std::string(), MbButtons::Ok, MbIcon::Information);
    }
    if (IProgressView* view = ProgressView()) {
        view->DisableHide();
    }

    if (choice == 1) {
        // The downloaded copy checks its signature again before it replaces this program.
        if (!WriteWholeFile(signaturePath, signature)) {
            MessageBoxes().AppMessage("Error opening file for write, check disk space and permissions");
            CloseProgressDialog(-1);
            return 0;
        }
        // The copy started is the one checked: still this very file, in a folder no one else can change.
        if (!download->StillAt(downloadPath)) {
            RemoveFile(signaturePath);
            MessageBoxes().Show("The downloaded update was changed after its signature was checked, so nothing "
                                "was installed.",
                                "Error", MbButtons::Ok, MbIcon::Error);
            CloseProgressDialog(-1);
            return 0;
        }
        // A program still open for writing cannot be started; in the private folder only this user can change it.
        download->Close();
        WriteRegistryText(kSettingsKey, kRunLocation, programFolder);
        if (m_services.launcher == nullptr || !m_services.launcher->Start(downloadPath, std::string())) {
            RemoveFile(signaturePath);
            MessageBoxes().Show("The downloaded update could not be started, so nothing was installed.", "Error",
                                MbButtons::Ok, MbIcon::Error);
            CloseProgressDialog(-1);
            return 0;
        }
        CloseApplicationWindows();
        CloseProgressDialog(1);
        return 0;
    }

    std::string fileBuffer = m_services.tempFolder + m_updateFile;
    std::string titleBuffer;
    if (!ChooseSavePath(fileBuffer, titleBuffer)) {
        CloseProgressDialog(2);
        return 0;
    }
    for (;;) {
        SetStatusText("Saving file.....");
        const std::string error = download->CopyTo(fileBuffer);
        if (error.empty()) {
            CloseProgressDialog(0);
            return 0;
        }
        MessageBoxes().Show("Error saving the file.  The error returned was:\n\n" + error
                                + "\n\nPlease choose another location to save the file.",
                            "Error", MbButtons::Ok, MbIcon::Error);
        if (!ChooseSavePath(fileBuffer, titleBuffer)) {
            CloseProgressDialog(2);
            return 0;
        }
    }
}

} // namespace velquist
