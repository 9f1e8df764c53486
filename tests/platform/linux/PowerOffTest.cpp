/*
 * Checks that a power-off request tries systemd-logind, then ConsoleKit, then the systemctl
 * helper, and that a failure reports what the refusing ones said. The services are D-Bus mocks on
 * a private bus, and systemctl is a shell script in a temporary directory. Request starts the
 * power-off and runs a Qt event loop until the callback delivers the result. SystemBusAddress has
 * to run before a power-off is requested, so tests that start no mock call it themselves.
 */
#include "CoreApplication.h"
#include "platform/linux/CLogindPowerOff.h"
#include "support/DbusMock.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace velquist {
namespace {

using test::CDbusMock;

// One private system bus for the whole program: Qt connects to the system bus once per process.
const std::string& SystemBusAddress()
{
    static test::CDbusDaemon bus("system");
    // Runs once, after bus exists, as the lambda reads its address. The variable has to be set
    // before Qt first connects, or Qt would go to the machine's own system bus.
    static const bool set = [] {
        test::EnsureCoreApplication();
        return ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1) == 0;
    }();
    EXPECT_TRUE(set && bus.Ok());
    return bus.Address();
}

using namespace std::chrono_literals;

struct Answered {
    PowerOffResult result;
    bool returnedAtOnce = false; // RequestPowerOff came back before the answer
    int ticksMeanwhile = 0; // a 20 ms timer of the GUI thread kept ticking while the answer was awaited
    std::chrono::milliseconds took {0};
};

// Asks for the power-off and serves the event loop, as the program's GUI thread does, until the answer.
Answered Request(CLogindPowerOff& powerOff, std::chrono::milliseconds limit = 60s)
{
    Answered answered;
    std::optional<PowerOffResult> result;
    QEventLoop loop;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++answered.ticksMeanwhile; });
    ticker.start(20);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    powerOff.RequestPowerOff([&](const PowerOffResult& r) {
        result = r;
        loop.quit();
    });
    // Has to be read before the loop runs, while a value can only mean that the callback was
    // called inside RequestPowerOff.
    answered.returnedAtOnce = !result.has_value();
    // quit() has no effect on a loop that is not running, so entering exec() after an early answer
    // would wait out the whole limit.
    if (!result) {
        loop.exec();
    }
    answered.took = std::chrono::milliseconds(clock.elapsed());
    EXPECT_TRUE(result.has_value()) << "no answer within " << limit.count() << " ms";
    answered.result = result.value_or(PowerOffResult {});
    return answered;
}

enum class Service { Absent, Accepts, Refuses, Hangs };
enum class Systemctl { Missing, Succeeds, Fails };

std::unique_ptr<CDbusMock> StartMock(Service service, bool logind)
{
    // No mock means that nobody owns the name on the bus, as on a machine without the service.
    if (service == Service::Absent) {
        return nullptr;
    }
    const std::string name = logind ? "org.freedesktop.login1" : "org.freedesktop.ConsoleKit";
    const std::string path = logind ? "/org/freedesktop/login1" : "/org/freedesktop/ConsoleKit/Manager";
    const std::string interface = logind ? "org.freedesktop.login1.Manager" : "org.freedesktop.ConsoleKit.Manager";
    // The logind template of python-dbusmock brings its own PowerOff; in the other cases a bare
    // object is started and PowerOff is added below to suit the case.
    auto mock = logind && service == Service::Accepts
        ? std::make_unique<CDbusMock>(SystemBusAddress(), true, std::vector<std::string> {"-t", "logind"}, name, path)
        : std::make_unique<CDbusMock>(SystemBusAddress(), true, std::vector<std::string> {name, path, interface}, name,
                                      path);
    EXPECT_TRUE(mock->Ok());
    if (!logind && service == Service::Accepts) {
        EXPECT_TRUE(mock->AddMethod(interface, "PowerOff", "b", "", ""));
    }
    if (service == Service::Refuses) {
        EXPECT_TRUE(mock->AddMethod(interface, "PowerOff", "b", "",
                                    "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                                    "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));
    }
    if (service == Service::Hangs) {
        EXPECT_TRUE(mock->AddMethod(interface, "PowerOff", "b", "", "__import__('time').sleep(30)"));
    }
    return mock;
}

TEST(PowerOffTest, AsksLogindThenConsoleKitThenSystemctl)
{
    const struct {
        const char* name;
        Service logind;
        Service consoleKit;
        Systemctl systemctl;
        bool requested;
        std::vector<std::string> reasonParts;
        // Zero calls where an earlier service accepted show that the chain stops at the first
        // success.
        std::size_t logindCalls;
        std::size_t consoleKitCalls;
        bool systemctlRuns;
    } cases[] = {
        {"logind accepts", Service::Accepts, Service::Accepts, Systemctl::Succeeds, true, {}, 1, 0, false},
        {"logind refuses, ConsoleKit accepts",
         Service::Refuses,
         Service::Accepts,
         Systemctl::Succeeds,
         true,
         {},
         1,
         1,
         false},
        {"only ConsoleKit", Service::Absent, Service::Accepts, Systemctl::Fails, true, {}, 0, 1, false},
        {"only systemctl", Service::Absent, Service::Absent, Systemctl::Succeeds, true, {}, 0, 0, true},
        {"everything refuses",
         Service::Refuses,
         Service::Absent,
         Systemctl::Fails,
         false,
         {"systemd-logind: Interactive authentication required.\n", "systemctl: Access denied"},
         1,
         0,
         true},
        {"nothing there",
         Service::Absent,
         Service::Absent,
         Systemctl::Missing,
         false,
         {"No way to power off"},
         0,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTempDir dir;
        const std::string systemctl = dir / "systemctl";
        if (c.systemctl != Systemctl::Missing) {
            // The script records its arguments, so the test can see whether and how it was run;
            // appending makes a second run show up as a second line.
            test::WriteFile(systemctl,
                            "#!/bin/sh\necho \"$@\" >>" + test::ShellQuote(dir / "systemctl.args") + "\n"
                                + (c.systemctl == Systemctl::Fails ? "echo 'Access denied' >&2\nexit 1\n" : "exit 0\n"),
                            0755);
        }
        const auto logind = StartMock(c.logind, true);
        const auto consoleKit = StartMock(c.consoleKit, false);

        CLogindPowerOff powerOff(systemctl);
        const PowerOffResult result = Request(powerOff).result;

        EXPECT_EQ(result.requested, c.requested);
        for (const auto& part : c.reasonParts) {
            EXPECT_NE(result.reason.find(part), std::string::npos) << result.reason;
        }
        EXPECT_EQ(logind ? logind->Calls("PowerOff").size() : 0U, c.logindCalls);
        if (logind && c.logindCalls > 0) {
            // False is logind's interactive flag, the counterpart of --no-ask-password in the
            // systemctl call: neither may stop to ask for a password.
            EXPECT_EQ(logind->Calls("PowerOff").front(), "PowerOff False");
        }
        EXPECT_EQ(consoleKit ? consoleKit->Calls("PowerOff").size() : 0U, c.consoleKitCalls);
        EXPECT_EQ(test::ReadFile(dir / "systemctl.args"), c.systemctlRuns ? "--no-ask-password poweroff\n" : "");
    }
}

TEST(PowerOffTest, HungServicesAreReportedAsNotAnsweringWithinTheirDeadlinesWhileTheWindowGoesOn)
{
    test::CTempDir dir;
    const std::string systemctl = dir / "systemctl";
    // exec replaces the shell with sleep, so stopping the helper's process ends the sleep too.
    test::WriteFile(systemctl, "#!/bin/sh\nexec sleep 30\n", 0755);
    const auto logind = StartMock(Service::Hangs, true);

    CLogindPowerOff powerOff(systemctl, PowerOffDeadlines {1s, 1s});
    const Answered answered = Request(powerOff);

    EXPECT_TRUE(answered.returnedAtOnce);
    // Two seconds of waiting have room for about 100 ticks of 20 ms; the low bound allows for a
    // busy machine, while a blocked thread would give almost none.
    EXPECT_GT(answered.ticksMeanwhile, 10);
    EXPECT_LT(answered.took, 20s); // two deadlines of a second, nowhere near the old 25 s each
    EXPECT_FALSE(answered.result.requested);
    // Reasons appear in the order tried, one per line; the absent ConsoleKit adds none.
    EXPECT_EQ(answered.result.reason,
              "systemd-logind: no answer within 1 seconds\nsystemctl: no answer within 1 seconds, stopped");
}

TEST(PowerOffTest, AHelperEndedByASignalIsNotCalledACrash)
{
    test::CTempDir dir;
    const std::string systemctl = dir / "systemctl";
    test::WriteFile(systemctl, "#!/bin/sh\nkill -KILL $$\n", 0755);
    // No mock is started here, so the private bus has to be set up explicitly before the request
    // goes out.
    SystemBusAddress();
    CLogindPowerOff powerOff(systemctl);
    const PowerOffResult result = Request(powerOff).result;
    EXPECT_FALSE(result.requested);
    EXPECT_EQ(result.reason, "systemctl: ended by a signal");
}

TEST(PowerOffTest, ARequestWhileOneRunsGetsItsAnswer)
{
    test::CTempDir dir;
    const std::string systemctl = dir / "systemctl";
    test::WriteFile(systemctl, "#!/bin/sh\necho 'Access denied' >&2\nexit 1\n", 0755);
    SystemBusAddress();
    CLogindPowerOff powerOff(systemctl);
    int answers = 0;
    // The event loop is not run until Request below, so this request is still open when the second
    // one is made.
    powerOff.RequestPowerOff([&](const PowerOffResult& r) {
        ++answers;
        EXPECT_EQ(r.reason, "systemctl: Access denied");
    });
    const PowerOffResult second = Request(powerOff).result;
    EXPECT_EQ(second.reason, "systemctl: Access denied");
    // The first caller gets its own answer exactly once, and no later than the second caller.
    EXPECT_EQ(answers, 1);
}

} // namespace
} // namespace velquist
