#include "CQtFrontEnd.h"
#include "app/CVelquistApp.h"
#include "platform/linux/CLinuxServices.h"
#include "settings/Profile.h"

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

} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(velquist); // the icons live in a static library, whose resources are not registered by themselves
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquist"));
    QApplication::setDesktopFileName(QStringLiteral("velquist"));
    QApplication::setQuitOnLastWindowClosed(false);

    velquist::CLinuxServices platform;
    velquist::CQtFrontEnd frontEnd;

    const std::string programPath = velquist::ProgramPath();
    velquist::CVelquistApp app(
        platform.Services(), frontEnd,
        velquist::ApplicationNameFromPath(programPath.empty() && argc > 0 ? argv[0] : programPath),
        velquist::JoinCommandLine(argc, argv));
    InstallTerminateHandler(app, &qtApp);
    app.InitInstance();
    return 0;
}
