#include "CQtFrontEnd.h"
#include "VelquistConfig.h"
#include "app/CVelquistApp.h"
#include "app/RunMode.h"
#include "platform/linux/CLinuxServices.h"
#include "platform/linux/SessionEnvironment.h"
#include "scheduler/CommandLine.h"
#include "settings/Profile.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM ends the program as the main window's close box does, whatever dialog is open.
void InstallTerminateHandler(velquist::CVelquistApp& app, QObject* context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&app] {
        char drain[16];
        while (::read(g_signalPipe[0], drain, sizeof drain) > 0) { }
        app.OnTerminate();
    });
    struct sigaction action { };
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

// Widgets, and with them a display, only where a window may open: Qt's own options (one hyphen), the
// updater, a plain start or a schedule to start. The other commands work from a shell without a display.
bool NeedsWidgets(int argc, char* argv[], const std::string& applicationName)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
            return true;
        }
    }
    return velquist::DecideRunMode(applicationName, velquist::JoinCommandLine(argc, argv)) == velquist::RunMode::Updater
        || velquist::CommandLineMayOpenWindow(args, std::time(nullptr));
}

} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(velquist); // the icons live in a static library, whose resources are not registered by themselves
    velquist::CompleteSessionEnvironment(); // a command from cron or "sudo -u" finds the session's copy too
    const std::string programPath = velquist::ProgramPath();
    const std::string applicationName
        = velquist::ApplicationNameFromPath(programPath.empty() && argc > 0 ? argv[0] : programPath);
    std::unique_ptr<QCoreApplication> qtApp;
    if (NeedsWidgets(argc, argv, applicationName)) {
        qtApp = std::make_unique<QApplication>(argc, argv);
        QApplication::setDesktopFileName(QStringLiteral("velquist"));
        QApplication::setQuitOnLastWindowClosed(false);
    } else {
        qtApp = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QString::fromUtf8(velquist::config::kProductName));

    velquist::CLinuxServices platform(velquist::ProcessInUpdaterMode);
    velquist::CQtFrontEnd frontEnd(applicationName, platform.Services().copies, platform.Services().help);

    // Qt has taken its own options out of argv.
    velquist::CVelquistApp app(platform.Services(), frontEnd, applicationName, velquist::JoinCommandLine(argc, argv),
                               std::vector<std::string>(argv + 1, argv + argc));
    InstallTerminateHandler(app, qtApp.get());
    app.InitInstance();
    return app.ExitCode();
}
