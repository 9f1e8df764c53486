#pragma once

#include "VelquistConfig.h"
#include "settings/Version.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace velquist {

class IFileInstaller;
class IFileSystem;
class IMessageBox;
class IProcessFinder;
class IProgramLauncher;
class IRegistryStore;

// File names of the installed program, of its downloaded copy in the private temporary folder, and the
// suffix of a signature beside either.
inline constexpr const char* kProgramFileName = config::kProgramFileName;
inline constexpr const char* kDownloadFileName = config::kDownloadFileName;
inline constexpr const char* kSignatureSuffix = ".minisig";

// The per-user installer's entry in the list of installed programs; the updater keeps its version current.
inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velquist\\";

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// How long the updater waits for the running copy: it looks, pauses and looks again; after a number of
// sightings in a row it closes the copy; it gives up after a number of closes that did not end it.
struct WaitPlan {
    std::chrono::milliseconds pause {250};
    int sightingsBeforeClose = 5;
    int closeRounds = 3;
};

// Waits until no running copy is found. False when the copy was still there after every close round.
bool WaitForRunningCopy(IProcessFinder& finder, const SleepFunction& sleep, const WaitPlan& plan = {});

// The install folder made of a RunLocation value: with one closing slash.
std::string InstallFolderFrom(const std::string& runLocation);

// The installed program whose running copies the updater waits for and ends: kProgramFileName in the
// RunLocation folder. Without a full RunLocation path (none recorded, or a relative one, which would name a
// file wherever the process happens to run) it is the running program itself, never a file in the root
// folder or the working folder.
std::string InstalledProgramPath(std::string_view runLocation, std::string_view runningProgram);
// The same for the RunLocation recorded in store and the running program that files names.
std::string InstalledProgramPath(IRegistryStore& store, IFileSystem& files);

// What the self-install works with.
struct SelfInstallContext {
    IProcessFinder& finder;
    IFileInstaller& files;
    IFileSystem& fileSystem; // the sizes of the old and the new build
    IProgramLauncher& launcher;
    IRegistryStore& store; // RunLocation is read from it, DownloadLocation written to it
    IMessageBox& boxes; // every outcome is reported through these
    SleepFunction sleep;
    std::string tempFolder; // the private temporary folder, ending in "/"
    std::string versionText; // this build's version text, "1007" for 1.0.0.7
    std::string versionNumber; // the same as the version number is shown, "1.007"
    std::string publicKey; // the minisign public key that releases are signed with
    WaitPlan waitPlan {};
    FileVersion fileVersion = ProgramFileVersion(); // this build's four fields, which the signature must name
    // How long the installed build is watched after its start: it must still run then, or have exited with 0.
    std::chrono::milliseconds startWatch {3000};
};

// The updater mode: stages the downloaded copy beside the installed program in RunLocation and checks its
// signature, waits for the running copy to end, swaps the staged copy in, reports, records DownloadLocation
// and starts the installed program, and brings the installer's uninstall entry for that folder up to date.
// A new build that does not come up is replaced by the previous one. After any failure, once no copy runs,
// the previous build is started again. Every failure is reported and leaves the installed program as it was.
// Returns 0.
int InstallDownloadedCopy(SelfInstallContext& context);

} // namespace velquist
