#pragma once

#include "UpdateResult.h"
#include "UrlDescriptors.h"
#include "settings/Version.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquist {

class CCancellation;
class CUtilityClass;
class CUpdateRequests;
class IFileInstaller;
class IFileOutput;
class IFileSystem;
class IOutputFile;
class IMessageBox;
class IProgramLauncher;
class IRetrievalProgress;
class IRegistryStore;
class IUpdateDialogs;

// Where a retrieval puts and finds things; the platform's assembly gives them.
struct RetrievalSettings {
    std::string tempFolder; // the private temporary folder, ending in "/"
    std::string programPath; // the running program
    std::string publicKey; // the minisign public key that releases are signed with
    // The size probe and the signature request together end after this long, however the server trickles.
    std::chrono::milliseconds requestDeadline {30000};
};

// What one retrieval works with. The views are the worker's: calls from it reach the GUI thread.
struct RetrievalJob {
    CUpdateRequests& requests;
    IMessageBox& boxes;
    IUpdateDialogs& dialogs;
    IRetrievalProgress& progress;
    IFileInstaller& files;
    IProgramLauncher& launcher;
    IFileOutput& output;
    IFileSystem& fileSystem;
    IRegistryStore& store; // RunLocation is recorded in it, and the save-path chooser's folder
    const CUtilityClass& utility; // names the save-path chooser's profile section
    const CCancellation& cancel;
    const UrlDescriptors& descriptors;
    int programVersion;
    int remoteVersion; // the number in the version file, which the signed version must make
    FileVersion runningVersion; // what the signed version must be newer than
    const RetrievalSettings& settings;
};

// True when tempFolder is a private folder to download into (an absolute path ending in "/"); else tells the
// user through boxes that nothing will be downloaded.
bool HavePrivateFolder(const std::string& tempFolder, const std::string& productName, IMessageBox& boxes);

// The retrieval worker's work, once the progress dialog is up: the size probe, the signature beside the
// build, the download into the private temporary folder, the size and signature checks, and the hand-over
// by Install or Save As. Every failure is told before Run returns; a cancel ends it without a word.
// One object runs one retrieval.
class CRetrieval {
public:
    explicit CRetrieval(const RetrievalJob& job);
    CRetrieval(const CRetrieval&) = delete;
    CRetrieval& operator=(const CRetrieval&) = delete;
    ~CRetrieval();

    UpdateResult Run();

private:
    // The steps of Run, in order. Each but the last returns the run's result when it ends the run, or none
    // to let the next step go on.
    std::optional<UpdateResult> Prepare(); // the size probe, the transfer buffer, the signature
    std::optional<UpdateResult> Download(); // the build and its size check
    std::optional<UpdateResult> Check(); // the signature check
    UpdateResult Offer(); // Install or Save As

    bool FetchSignature(std::string& text);
    // 1 for Install; 0 for Save As, or where this user cannot replace the program.
    int AskInstallOrSave();
    UpdateResult Install(IOutputFile& download, const std::string& downloadPath, const std::string& signature);
    UpdateResult SaveAs(IOutputFile& download);
    // The download is closed and removed.
    void Discard();

    const RetrievalJob& m_job;
    const std::string m_downloadPath;
    int m_expectedSize = 0;
    std::vector<char> m_buffer;
    std::string m_signature;
    bool m_bHaveSignature = false;
    std::unique_ptr<IOutputFile> m_download; // read from here on, not through the path
};

} // namespace velquist
