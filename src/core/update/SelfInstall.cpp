#include "SelfInstall.h"

#include "UpdateSignature.h"
#include "base/PathNames.h"
#include "base/Texts.h"
#include "ports/IFileInstaller.h"
#include "ports/IFileSystem.h"
#include "ports/IProcessFinder.h"
#include "ports/IProgramLauncher.h"
#include "ports/IRegistryStore.h"
#include "settings/CSettings.h"
#include "settings/Registry.h"
#include "views/IMessageBox.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velquist {

namespace {

void ReportInstallError(IMessageBox& boxes, const std::string& reason, const std::string& source)
{
    boxes.Show(FormatText(TextId::InstallFailed, {reason, source}), std::string(Text(TextId::CaptionInstallError)),
               MbButtons::Ok, MbIcon::Error);
}

// The copy that handed over has closed itself by the time the updater runs: after a failed install the
// previous build is started again, so that the user keeps the program and its schedule. It is started only
// once no copy runs any more (nothing is closed for it), and only where the install folder is known.
void StartPreviousCopy(SelfInstallContext& context, const std::string& target, const std::string& installFolder)
{
    WaitPlan waitOnly = context.waitPlan;
    waitOnly.sightingsBeforeClose = 20;
    waitOnly.closeRounds = 0;
    if (WaitForRunningCopy(context.finder, context.sleep, waitOnly)) {
        context.launcher.Start(target, installFolder);
    }
}

std::uintmax_t FileSizeKiB(IFileSystem& files, const std::string& path)
{
    const std::optional<std::uintmax_t> bytes = files.FileSize(path);
    return bytes ? (*bytes + 1023) / 1024 : 0;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    const std::string left = InstallFolderFrom(a);
    const std::string right = InstallFolderFrom(b);
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(left[i]) != lower(right[i])) {
            return false;
        }
    }
    return true;
}

// The installer's entry in the list of installed programs follows the update, so that the list shows the
// version that runs. Only the entry that names this install folder is touched; without one nothing is written.
void UpdateUninstallEntry(SelfInstallContext& context, const std::string& installFolder, const std::string& target,
                          std::intmax_t sizeChangeKiB)
{
    std::vector<char> location(kPathBufferSize + 1, '\0');
    if (context.store.QueryValue(kUninstallKey, "InstallLocation", location.data(), kPathBufferSize) != kStoreOk
        || !SameFolder(location.data(), installFolder)) {
        return;
    }
    context.store.SetString(kUninstallKey, "DisplayVersion", FormatFileVersion(context.fileVersion));
    context.store.SetString(kUninstallKey, "DisplayIcon", target + ",0");
    std::uint32_t size = 0;
    char sizeBytes[4] {};
    if (context.store.QueryValue(kUninstallKey, "EstimatedSize", sizeBytes, sizeof sizeBytes) == kStoreOk) {
        for (int i = 3; i >= 0; --i) {
            size = size << 8 | static_cast<unsigned char>(sizeBytes[i]);
        }
        const std::intmax_t updated = static_cast<std::intmax_t>(size) + sizeChangeKiB;
        context.store.SetDword(kUninstallKey, "EstimatedSize", static_cast<std::uint32_t>(updated > 0 ? updated : 0));
    }
}

} // namespace

bool WaitForRunningCopy(IProcessFinder& finder, const SleepFunction& sleep, const WaitPlan& plan)
{
    enum class State { Probe, Pause, Close };
    State state = State::Probe;
    int sightings = 0;
    int closes = 0;
    for (;;) {
        switch (state) {
        case State::Probe:
            if (!finder.FindRunningCopy()) {
                return true;
            }
            state = State::Pause;
            break;
        case State::Pause:
            sleep(plan.pause);
            ++sightings;
            state = sightings < plan.sightingsBeforeClose ? State::Probe : State::Close;
            break;
        case State::Close:
            // A copy that every close round left running would keep the updater waiting forever, unseen.
            if (closes == plan.closeRounds) {
                return false;
            }
            ++closes;
            sightings = 0;
            finder.CloseRunningCopy();
            state = State::Probe;
            break;
        }
    }
}

std::string InstallFolderFrom(const std::string& runLocation)
{
    return WithClosingSeparator(runLocation);
}

std::string InstalledProgramPath(std::string_view runLocation, std::string_view runningProgram)
{
    if (!IsAbsolutePath(runLocation)) {
        return std::string(runningProgram);
    }
    return InstallFolderFrom(std::string(runLocation)) + kProgramFileName;
}

std::string InstalledProgramPath(IRegistryStore& store, IFileSystem& files)
{
    return InstalledProgramPath(CSettings(store).ReadText(Setting::RunLocation), files.ProgramPath());
}

int InstallDownloadedCopy(SelfInstallContext& context)
{
    CSettings settings(context.store);
    const std::string runLocation = settings.ReadText(Setting::RunLocation);
    const std::string installFolder = InstallFolderFrom(runLocation);
    const std::string target = installFolder + kProgramFileName;
    const std::string source = context.tempFolder + kDownloadFileName;
    const std::string signaturePath = source + kSignatureSuffix;

    // An empty or relative folder would name the filesystem root or wherever the updater was started.
    if (runLocation.empty()) {
        ReportInstallError(context.boxes, std::string(Text(TextId::InstallNoFolder)), source);
        return 0;
    }
    if (!IsAbsolutePath(runLocation)) {
        ReportInstallError(context.boxes, FormatText(TextId::InstallFolderNotFull, {runLocation}), source);
        return 0;
    }
    if (context.tempFolder.empty()) {
        StartPreviousCopy(context, target, installFolder);
        ReportInstallError(context.boxes, std::string(Text(TextId::InstallNoTempFolder)), source);
        return 0;
    }

    std::string error;
    const std::string staged = context.files.StageCopy(source, target, error);
    if (staged.empty()) {
        StartPreviousCopy(context, target, installFolder);
        ReportInstallError(context.boxes, error, source);
        return 0;
    }

    // The bytes about to be installed are checked, not the file they were copied from. This build is the
    // one that was downloaded, so the signed version must be its own; the copy that downloaded it has
    // already made sure that it is newer than the one installed.
    const VersionRule rule = VersionRule::Exactly(context.fileVersion, kProgramFileName);
    const std::optional<std::string> signature = ReadSignatureFile(signaturePath);
    const SignatureResult check
        = signature ? VerifyUpdateSignature(staged, *signature, context.publicKey, rule) : SignatureResult {};
    if (check.status != SignatureCheck::Ok) {
        context.files.Discard(staged);
        context.files.Discard(source);
        context.files.Discard(signaturePath);
        StartPreviousCopy(context, target, installFolder);
        context.boxes.Show(FormatText(TextId::InstallSignatureFailed, {SignatureCheckText(check, rule)}),
                           std::string(Text(TextId::CaptionInstallError)), MbButtons::Ok, MbIcon::Error);
        return 0;
    }

    // Everything that can be checked has been, before the running copy is asked to end.
    if (!WaitForRunningCopy(context.finder, context.sleep, context.waitPlan)) {
        context.files.Discard(staged);
        ReportInstallError(context.boxes, FormatText(TextId::InstallStillRunning, {kProgramFileName}), source);
        return 0;
    }
    const std::intmax_t sizeChangeKiB = static_cast<std::intmax_t>(FileSizeKiB(context.fileSystem, staged))
        - static_cast<std::intmax_t>(FileSizeKiB(context.fileSystem, target));
    if (!context.files.SwapIn(staged, target, error)) {
        context.files.Discard(staged);
        StartPreviousCopy(context, target, installFolder);
        ReportInstallError(context.boxes, error, source);
        return 0;
    }

    context.boxes.AppMessage(FormatText(TextId::InstallDone, {context.versionNumber, config::kProductName, target}));
    settings.WriteText(Setting::DownloadLocation, source);

    // The previous program is kept until the new one has come up: still running after a few seconds, or ended
    // normally. A build that cannot start is not left behind.
    if (context.launcher.StartAndWatch(target, installFolder, context.startWatch)
        == IProgramLauncher::WatchOutcome::Failed) {
        const bool restored = context.files.RollBack(target);
        if (restored) {
            context.launcher.Start(target, installFolder);
        }
        ReportInstallError(context.boxes,
                           std::string(Text(restored ? TextId::InstallRolledBack : TextId::InstallNotRolledBack)),
                           source);
        return 0;
    }
    context.files.Commit(target);
    UpdateUninstallEntry(context, installFolder, target, sizeChangeKiB);
    context.files.Discard(signaturePath);
    // The new build started while this copy still ran, so its start could not remove this copy. Where the
    // system cannot remove a running program, the next normal start does (DownloadLocation).
    context.files.Discard(source);
    return 0;
}

} // namespace velquist
