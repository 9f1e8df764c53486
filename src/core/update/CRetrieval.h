#pragma once

#include "UpdateResult.h"
#include "UrlDescriptors.h"
#include "settings/Version.h"

#include <chrono>
#include <string>

namespace velquist {

class CCancellation;
class CUpdateRequests;
class IFileInstaller;
class IFileOutput;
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
    IRegistryStore& store; // RunLocation is recorded in it, and the save-path chooser's folder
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
class CRetrieval {
public:
    explicit CRetrieval(const RetrievalJob& job) : m_job(job) { }

    UpdateResult Run();

private:
    bool FetchSignature(std::string& text);
    UpdateResult Install(IOutputFile& download, const std::string& downloadPath, const std::string& signature);
    UpdateResult SaveAs(IOutputFile& download);

    const RetrievalJob& m_job;
};

} // namespace velquist
