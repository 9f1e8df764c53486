/*
 * Tests the order in which CLogindPowerOff tries its ways to power off, using mocked D-Bus
 * services and a fake systemctl script. Each table row says how the three behave and what should
 * come of it. The loop sets them up, sends one request, then compares the result with the calls
 * the mocks recorded and the arguments the script wrote down. A way that accepts ends the search;
 * when none does, the result carries the reasons.
 */
#include "CoreApplication.h"
#include "platform/linux/CLogindPowerOff.h"
#include "support/DbusMock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace velquist {
namespace {

using test::CDbusMock;

// One private system bus for the whole program: Qt connects to the system bus once per process.
const std::string& SystemBusAddress()
{
    // The daemon must be built before the next static, which reads its address. Both run once, on
    // the first call, and the variable has to be set before Qt first connects to the system bus,
    // because that connection is kept.
    static test::CDbusDaemon bus("system");
    static const bool set = [] {
        test::EnsureCoreApplication();
        return ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1) == 0;
    }();
    EXPECT_TRUE(set && bus.Ok());
    return bus.Address();
}

enum class Service { Absent, Accepts, Refuses };
// Missing means that no script is written, so the path given to CLogindPowerOff names no file.
enum class Systemctl { Missing, Succeeds, Fails };

// Returns null for an absent service, so callers must test the pointer before asking for calls.
std::unique_ptr<CDbusMock> StartMock(Service service, bool logind)
{
    if (service == Service::Absent) {
        return nullptr;
    }
    const std::string name = logind ? "org.freedesktop.login1" : "org.freedesktop.ConsoleKit";
    const std::string path = logind ? "/org/freedesktop/login1" : "/org/freedesktop/ConsoleKit/Manager";
    const std::string interface = logind ? "org.freedesktop.login1.Manager" : "org.freedesktop.ConsoleKit.Manager";
    // An accepting logind comes from the ready-made mock template, which brings its own PowerOff.
    // The other mocks start as bare objects and get the method added below.
    auto mock = logind && service == Service::Accepts
        ? std::make_unique<CDbusMock>(SystemBusAddress(), true, std::vector<std::string> {"-t", "logind"}, name, path)
        : std::make_unique<CDbusMock>(SystemBusAddress(), true, std::vector<std::string> {name, path, interface}, name,
                                      path);
    EXPECT_TRUE(mock->Ok());
    if (!logind && service == Service::Accepts) {
        EXPECT_TRUE(mock->AddMethod(interface, "PowerOff", "b", "", ""));
    }
    if (service == Service::Refuses) {
        // Takes one boolean like the real method, but raises a D-Bus error. Its message is what
        // the table expects after "systemd-logind: ".
        EXPECT_TRUE(mock->AddMethod(interface, "PowerOff", "b", "",
                                    "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                                    "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));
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
        // Texts that must occur somewhere in the reason; an empty list checks nothing.
        std::vector<std::string> reasonParts;
        std::size_t logindCalls;
        // Zero also proves that the search stopped: in the first row ConsoleKit would accept, yet
        // it must not be asked.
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
            // The script appends its arguments to a file in this round's own folder, so a single
            // run leaves one line. In the failing form it also writes to stderr, which the reason
            // must repeat after "systemctl: ".
            test::WriteFile(systemctl,
                            "#!/bin/sh\necho \"$@\" >>" + test::ShellQuote(dir / "systemctl.args") + "\n"
                                + (c.systemctl == Systemctl::Fails ? "echo 'Access denied' >&2\nexit 1\n" : "exit 0\n"),
                            0755);
        }
        const auto logind = StartMock(c.logind, true);
        const auto consoleKit = StartMock(c.consoleKit, false);

        CLogindPowerOff powerOff(systemctl);
        const PowerOffResult result = powerOff.RequestPowerOff();

        EXPECT_EQ(result.requested, c.requested);
        for (const auto& part : c.reasonParts) {
            EXPECT_NE(result.reason.find(part), std::string::npos) << result.reason;
        }
        EXPECT_EQ(logind ? logind->Calls("PowerOff").size() : 0U, c.logindCalls);
        if (logind && c.logindCalls > 0) {
            // False is the interactive argument: logind must not ask the user for a password, just
            // as --no-ask-password tells systemctl.
            EXPECT_EQ(logind->Calls("PowerOff").front(), "PowerOff False");
        }
        EXPECT_EQ(consoleKit ? consoleKit->Calls("PowerOff").size() : 0U, c.consoleKitCalls);
        // If the script did not run there is no argument file, and the text read is expected to be
        // empty.
        EXPECT_EQ(test::ReadFile(dir / "systemctl.args"), c.systemctlRuns ? "--no-ask-password poweroff\n" : "");
    }
}

} // namespace
} // namespace velquist
