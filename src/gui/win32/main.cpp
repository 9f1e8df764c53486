// The Windows program: assembles the Windows services, then runs the application object.
#include "CVelquistApp.h"
#include "CVelquistDlg.h"
#include "CWin32MessageBox.h"
#include "CWin32UpdateDialogs.h"
#include "GuiThread.h"
#include "VelquistConfig.h"
#include "platform/windows/CDpapiCredentialProtector.h"
#include "platform/windows/CWinFileInstaller.h"
#include "platform/windows/CWinFileOutput.h"
#include "platform/windows/CWinInetHttpClient.h"
#include "platform/windows/CWinNetworkState.h"
#include "platform/windows/CWinPowerOff.h"
#include "platform/windows/CWinProcessFinder.h"
#include "platform/windows/CWinProgramLauncher.h"
#include "platform/windows/CWinRegistryStore.h"
#include "platform/windows/CWinSystemFacts.h"
#include "platform/windows/WinText.h"
#include "ports/ICredentialProtector.h"
#include "ports/IFileOutput.h"
#include "ports/IFileSystem.h"
#include "ports/IHttpClient.h"
#include "ports/INetworkState.h"
#include "ports/IPowerOff.h"
#include "ports/IRegistryStore.h"
#include "ports/ISystemFacts.h"
#include "settings/Registry.h"
#include "settings/Version.h"
#include "update/SelfInstall.h"

#include <windows.h>

#include <cstdlib>
#include <thread>

namespace {

// The command line after the program's path, as the process received it.
std::string CommandLineArguments()
{
    std::string joined;
    for (int i = 1; i < __argc; ++i) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += velquist::Narrow(__wargv[i]);
    }
    return joined;
}

// Updater mode: this process is the downloaded copy and installs itself over the installed program.
int InstallDownloadedCopy()
{
    velquist::CWinProcessFinder finder([] {
        const std::string folder = velquist::InstallFolderFrom(
            velquist::ReadRegistryText(velquist::kSettingsKey, velquist::kRunLocation, velquist::kPathBufferSize));
        return folder + velquist::kProgramFileName;
    });
    velquist::CWinFileInstaller files;
    velquist::CWinProgramLauncher launcher;
    std::string versionText;
    velquist::GetProgramVersionText(versionText);
    velquist::SelfInstallContext context {finder,
                                          files,
                                          launcher,
                                          [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
                                          velquist::PrivateTempFolder(),
                                          versionText,
                                          velquist::FormatVersionNumber(versionText),
                                          velquist::config::kUpdatePublicKey};
    return velquist::InstallDownloadedCopy(context);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    velquist::StartGuiThreadBridge();

    velquist::CWinRegistryStore store;
    velquist::SetRegistryStore(&store);
    velquist::CWin32MessageBox messageBoxes;
    velquist::SetMessageBoxes(&messageBoxes);
    velquist::CWinInetHttpClient httpClient;
    velquist::SetHttpClient(&httpClient);
    velquist::CDpapiCredentialProtector protector;
    velquist::SetCredentialProtector(&protector);
    velquist::CWinFileOutput fileOutput;
    velquist::SetFileOutput(&fileOutput);
    velquist::CWin32UpdateDialogs updateDialogs;
    velquist::SetUpdateDialogs(&updateDialogs);
    velquist::CWinPowerOff powerOff;
    velquist::SetPowerOff(&powerOff);
    velquist::CWinSystemFacts systemFacts;
    velquist::SetSystemFacts(&systemFacts);
    velquist::CWinNetworkState networkState;
    velquist::SetNetworkState(&networkState);
    velquist::CWinFileInstaller installer;
    velquist::CWinProgramLauncher launcher;

    velquist::CVelquistApp app(CommandLineArguments(), &InstallDownloadedCopy, [&](velquist::CVelquistDlg& window) {
        window.UseRetrievalServices({&installer, &launcher, velquist::PrivateTempFolder(), velquist::ProgramPath(),
                                     velquist::config::kUpdatePublicKey});
    });
    app.InitInstance();

    velquist::SetNetworkState(nullptr);
    velquist::SetUpdateDialogs(nullptr);
    velquist::SetFileOutput(nullptr);
    velquist::SetCredentialProtector(nullptr);
    velquist::SetHttpClient(nullptr);
    velquist::SetPowerOff(nullptr);
    velquist::SetSystemFacts(nullptr);
    velquist::SetMessageBoxes(nullptr);
    velquist::SetRegistryStore(nullptr);
    velquist::StopGuiThreadBridge();
    return 0;
}
