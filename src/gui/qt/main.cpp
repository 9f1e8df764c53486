#include "CQtMessageBox.h"
#include "CVelquistApp.h"
#include "gui/qt/CQtUpdateDialogs.h"
#include "gui/qt/CVelquistDlg.h"
#include "gui/qt/GuiThread.h"
#include "platform/linux/CCurlHttpClient.h"
#include "platform/linux/CFileInstaller.h"
#include "platform/linux/CIniRegistryStore.h"
#include "platform/linux/CLinuxSystemFacts.h"
#include "platform/linux/CLogindPowerOff.h"
#include "platform/linux/CProgramLauncher.h"
#include "platform/linux/CQtNetworkState.h"
#include "platform/linux/CSodiumCredentialProtector.h"
#include "platform/linux/FileOutput.h"
#include "ports/ICredentialProtector.h"
#include "ports/IFileOutput.h"
#include "ports/IHttpClient.h"
#include "ports/INetworkState.h"
#include "ports/IPowerOff.h"
#include "ports/IRegistryStore.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM closes the main window as its close box does, so that the program ends normally.
void InstallTerminateHandler(velquist::CVelquistApp& app, QObject* context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&app] {
        char drain[16];
        while (::read(g_signalPipe[0], drain, sizeof drain) > 0) { }
        // The updater shows no main window: its message boxes end, and with them the updater.
        if (velquist::CVelquistDlg* window = app.MainWindow();
            window != nullptr && app.Mode() == velquist::RunMode::Normal) {
            window->close();
        } else {
            QCoreApplication::exit(0);
        }
    });
    struct sigaction action { };
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(velquist); // the icons live in a static library, whose resources are not registered by themselves
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquist"));
    QApplication::setDesktopFileName(QStringLiteral("velquist"));
    QApplication::setQuitOnLastWindowClosed(false);

    velquist::CIniRegistryStore store(velquist::CIniRegistryStore::DefaultConfigDir());
    velquist::SetRegistryStore(&store);
    velquist::CQtMessageBox messageBoxes;
    velquist::SetMessageBoxes(&messageBoxes);
    velquist::CCurlHttpClient httpClient;
    velquist::CSodiumCredentialProtector protector(velquist::CSodiumCredentialProtector::Settings {});
    velquist::CLinuxFileOutput fileOutput;
    velquist::CFileInstaller installer;
    velquist::CProgramLauncher launcher;
    velquist::CQtUpdateDialogs updateDialogs;
    velquist::CQtGuiThread guiThread;
    velquist::CLogindPowerOff powerOff;
    velquist::SetPowerOff(&powerOff);
    velquist::CLinuxSystemFacts systemFacts;
    velquist::SetSystemFacts(&systemFacts);

    velquist::CQtNetworkState networkState;
    velquist::SetNetworkState(&networkState);

    velquist::CVelquistApp app(argc, argv);
    app.UseUpdateServices({httpClient, protector, fileOutput, installer, launcher, networkState},
                          {guiThread, messageBoxes, updateDialogs});
    InstallTerminateHandler(app, &qtApp);
    app.InitInstance();

    velquist::SetNetworkState(nullptr);
    velquist::SetPowerOff(nullptr);
    velquist::SetSystemFacts(nullptr);
    velquist::SetMessageBoxes(nullptr);
    velquist::SetRegistryStore(nullptr);
    return 0;
}
