#include "SelfInstall.h"

#include "UpdateSignature.h"
#include "app/PathNames.h"
#include "ports/IFileInstaller.h"
#include "ports/IMessageBox.h"
#include "ports/IProcessFinder.h"
#include "ports/IProgramLauncher.h"
#include "settings/CSettings.h"

#include <optional>
#include <vector>

namespace velquist {

namespace {

constexpr const char* kInstallErrorCaption = "Error installing file";

std::string Format(const char* format, const std::vector<std::string>& args)
{
    std::string text;
    std::size_t next = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text += next < args.size() ? args[next++] : std::string();
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

void ReportInstallError(IMessageBox& boxes, const std::string& reason, const std::string& source)
{
    boxes.Show(Format("Error installing file. The error returned was %s\n\nThe downloaded copy was saved to %s",
                      {reason, source}),
               kInstallErrorCaption, MbButtons::Ok, MbIcon::Error);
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

std::string InstalledProgramPath(IRegistryStore& store)
{
    return InstallFolderFrom(CSettings(store).ReadText(Setting::RunLocation)) + kProgramFileName;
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
        ReportInstallError(context.boxes, "No install folder has been recorded.", source);
        return 0;
    }
    if (!IsAbsolutePath(runLocation)) {
        ReportInstallError(context.boxes, Format("The install folder \"%s\" is not a full path.", {runLocation}),
                           source);
        return 0;
    }
    if (context.tempFolder.empty()) {
        ReportInstallError(context.boxes, "The private temporary folder could not be opened.", source);
        return 0;
    }

    std::string error;
    const std::string staged = context.files.StageCopy(source, target, error);
    if (staged.empty()) {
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
        context.boxes.Show("The downloaded update was not installed, because its signature check failed.\n\n"
                               + SignatureCheckText(check, rule) + "\n\nThe downloaded copy has been removed.",
                           kInstallErrorCaption, MbButtons::Ok, MbIcon::Error);
        return 0;
    }

    // Everything that can be checked has been, before the running copy is asked to end.
    if (!WaitForRunningCopy(context.finder, context.sleep, context.waitPlan)) {
        context.files.Discard(staged);
        ReportInstallError(context.boxes, Format("%s is still running and could not be ended.", {kProgramFileName}),
                           source);
        return 0;
    }
    if (!context.files.SwapIn(staged, target, error)) {
        context.files.Discard(staged);
        ReportInstallError(context.boxes, error, source);
        return 0;
    }

    context.boxes.AppMessage(
        Format("Version %s of %s has been installed to %s", {context.versionNumber, kProgramFileName, target}));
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
                           restored ? "The new version did not start, so the previous version was put back and "
                                      "started again."
                                    : "The new version did not start, and the previous version could not be put back.",
                           source);
        return 0;
    }
    context.files.Commit(target);
    context.files.Discard(signaturePath);
    // The new build started while this copy still ran, so its start could not remove this copy. Where the
    // system cannot remove a running program, the next normal start does (DownloadLocation).
    context.files.Discard(source);
    return 0;
}

} // namespace velquist
