/*
 * Checks the desktop notifier against notification servers on a private D-Bus, so the user's own
 * session is never involved. Some tests use a scripted mock that logs calls and emits chosen
 * signals; others start a real server under a private X display and are skipped when its programs
 * are missing. Each test shows a notice, then lets Qt process events until the notifier's signals
 * have been counted or a time limit passes. Bus and connection must stand before the notifier is
 * made, and the notifier is destroyed before its connection is dropped.
 */
#include "gui/qt/CDbusNotifier.h"
#include "support/DbusMock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::ShellQuote;

const QString kTitle = QStringLiteral("Velquist test");
const QString kText = QStringLiteral("Shutdown will be initiated in 20 seconds.  Click here to abort");

// Holds one private bus, one X display and one temporary folder per test. No notification server
// runs at first; each test brings its own, or none.
class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Ok());
        // Qt keeps bus connections by name and hands back an existing one for a known name. A
        // fresh UUID gives each test its own connection to its own bus.
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()), QUuid::createUuid().toString()));
        ASSERT_TRUE(m_connection->isConnected());
        m_notifier = std::make_unique<CDbusNotifier>(*m_connection);
    }
    void TearDown() override
    {
        // The notifier works over the connection, so it goes first. TearDown also runs after a
        // failed SetUp, where the connection may still be null.
        m_notifier.reset();
        if (m_connection) {
            // Qt holds on to a named connection in its own list, so destroying m_connection would
            // not be enough to remove it.
            QDBusConnection::disconnectFromBus(m_connection->name());
        }
    }

    // Counts a signal of the notifier.
    struct Counter {
        int count = 0;
    };
    void Count(void (CDbusNotifier::*signal)(), Counter& counter)
    {
        // The notifier is also the context object, so the connection ends with it.
        QObject::connect(m_notifier.get(), signal, m_notifier.get(), [&counter] { ++counter.count; });
    }

    // Lets Qt deliver the bus's signals while waiting.
    static bool WaitForSignal(const Counter& counter, std::chrono::milliseconds timeout = 10s)
    {
        // The count is kept from the moment of connecting, so a signal that came before this call
        // satisfies the wait at once.
        return test::WaitFor(
            [&] {
                QCoreApplication::processEvents();
                return counter.count > 0;
            },
            timeout);
    }

    // Starts a real notification server on the private bus, under its own X server.
    std::unique_ptr<test::CChildProcess> StartServer(const std::vector<std::string>& args)
    {
        // The server gets the private display and bus, and its home and configuration lie in the
        // temporary folder, so the user's settings for it have no effect. Both output streams go
        // to one log, which failing checks print.
        auto server = std::make_unique<test::CChildProcess>(
            test::CChildProcess::Options {args,
                                          {{"DISPLAY", m_xvfb.Display()},
                                           {"DBUS_SESSION_BUS_ADDRESS", m_bus.Address()},
                                           {"NO_AT_BRIDGE", "1"},
                                           {"HOME", m_home.Path()},
                                           {"XDG_CONFIG_HOME", m_home / "config"},
                                           {"XDG_RUNTIME_DIR", m_home.Path()}},
                                          m_home / "server.log",
                                          m_home / "server.log",
                                          {},
                                          true});
        // The server is ready once it owns the well-known name; a notice shown earlier would find
        // nobody. EXPECT is used since a fatal assertion cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(
            test::WaitFor([&] { return test::NameHasOwner(m_bus.Address(), "org.freedesktop.Notifications"); }, 15s))
            << test::ReadFile(m_home / "server.log");
        return server;
    }

    // Shows the notice and waits for the server's answer: true when it went up.
    bool ShowAndWait()
    {
        Counter shown;
        Counter failed;
        // Both signals are connected before Show, so that even an immediate answer is counted.
        const auto a = QObject::connect(m_notifier.get(), &CDbusNotifier::Shown, [&shown] { ++shown.count; });
        const auto b = QObject::connect(m_notifier.get(), &CDbusNotifier::Failed, [&failed] { ++failed.count; });
        m_notifier->Show(QStringLiteral("Velquist"), QStringLiteral("velquist"), kTitle, kText, 20000);
        test::WaitFor(
            [&] {
                QCoreApplication::processEvents();
                return shown.count + failed.count > 0;
            },
            10s);
        // The lambdas refer to local counters, and the notifier lives on after this method, so
        // they must be disconnected before it returns.
        QObject::disconnect(a);
        QObject::disconnect(b);
        // Exactly one answer is due: a timeout gives 0, and a notifier that reported both success
        // and failure would give 2.
        EXPECT_EQ(shown.count + failed.count, 1);
        return shown.count == 1;
    }

    // Runs a shell command on the private display. In a pipeline the assignment covers the first
    // command, which is the one that talks to X.
    std::string X(const std::string& command) const
    {
        return test::RunCommand("DISPLAY=" + m_xvfb.Display() + " " + command);
    }

    // Members are destroyed in reverse order, so the bus, which the others depend on, is the last
    // to go.
    test::CDbusDaemon m_bus {"session"};
    test::CXvfb m_xvfb;
    test::CTempDir m_home;
    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<CDbusNotifier> m_notifier;
};

TEST_F(NotifierTest, NoServerMeansNoNotice)
{
    EXPECT_FALSE(ShowAndWait());
}

TEST_F(NotifierTest, NoticeAsksForADefaultActionAndReportsOnlyItsOwnEvents)
{
    // The mock's ready-made template answers like a notification server and gives its first notice
    // the id 1. The signals below use 1 for the notice under test and 7 for a foreign one.
    test::CDbusMock server(m_bus.Address(), false, {"-t", "notification_daemon"}, "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications");
    ASSERT_TRUE(server.Ok());
    Counter clicked;
    Counter closed;
    Count(&CDbusNotifier::Clicked, clicked);
    Count(&CDbusNotifier::Closed, closed);

    ASSERT_TRUE(ShowAndWait());
    const auto notify = server.Calls("Notify");
    ASSERT_EQ(notify.size(), 1U);
    EXPECT_NE(notify[0].find("\"Shutdown will be initiated in 20 seconds.  Click here to abort\""), std::string::npos)
        << notify[0];
    // Actions travel as pairs of key and label. The key "default" is the one a server reports when
    // the notice itself is clicked.
    EXPECT_NE(notify[0].find("[\"default\", \"Abort\"]"), std::string::npos) << notify[0];
    // Urgency 2 is the "critical" level of the desktop notification specification.
    EXPECT_NE(notify[0].find("\"urgency\": 2"), std::string::npos) << notify[0];
    EXPECT_NE(notify[0].find(" 20000"), std::string::npos) << notify[0];

    // Makes the mock emit a signal. The signature gives the argument types, "us" being an unsigned
    // number and a string, and args holds the values in GVariant text form.
    auto emit = [&](const char* name, const char* signature, const char* args) {
        EXPECT_TRUE(server.Control("EmitSignal", {"org.freedesktop.Notifications", name, signature, args}));
    };
    emit("ActionInvoked", "us", "[<uint32 7>, <'default'>]"); // another program's notice
    emit("NotificationClosed", "uu", "[<uint32 7>, <uint32 2>]");
    emit("ActionInvoked", "us", "[<uint32 1>, <'default'>]");
    // The foreign signals were sent first and arrive in order, so they have been handled by the
    // time the click on notice 1 is seen. A Closed counted by then could only stem from notice 7.
    ASSERT_TRUE(WaitForSignal(clicked));
    EXPECT_EQ(closed.count, 0);
    emit("NotificationClosed", "uu", "[<uint32 1>, <uint32 2>]");
    ASSERT_TRUE(WaitForSignal(closed));
    // One click in all: the one for id 7 was not counted, nor did the closing add another.
    EXPECT_EQ(clicked.count, 1);
}

TEST_F(NotifierTest, TheFocusTokenOfItsOwnNoticeIsPassedOn)
{
    test::CDbusMock server(m_bus.Address(), false, {"-t", "notification_daemon"}, "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications");
    ASSERT_TRUE(server.Ok());
    QStringList tokens;
    QObject::connect(m_notifier.get(), &CDbusNotifier::ActivationToken,
                     [&tokens](const QString& token) { tokens << token; });
    Counter clicked;
    Count(&CDbusNotifier::Clicked, clicked);
    ASSERT_TRUE(ShowAndWait());

    auto emit = [&](const char* name, const char* signature, const char* args) {
        EXPECT_TRUE(server.Control("EmitSignal", {"org.freedesktop.Notifications", name, signature, args}));
    };
    emit("ActivationToken", "us", "[<uint32 7>, <'another-programs-token'>]");
    emit("ActivationToken", "us", "[<uint32 1>, <'our-token'>]");
    // The click is sent last and serves as a marker: once it has arrived, both tokens before it
    // have been handled, and the list can be compared without a further wait.
    emit("ActionInvoked", "us", "[<uint32 1>, <'default'>]");
    ASSERT_TRUE(WaitForSignal(clicked));
    EXPECT_EQ(tokens, QStringList {QStringLiteral("our-token")});
}

TEST_F(NotifierTest, CloseWithdrawsTheNoticeOnScreen)
{
    test::CDbusMock server(m_bus.Address(), false, {"-t", "notification_daemon"}, "org.freedesktop.Notifications",
                           "/org/freedesktop/Notifications");
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(ShowAndWait());
    // The second call must send nothing more, as the single logged call below confirms.
    m_notifier->Close();
    m_notifier->Close();
    EXPECT_TRUE(test::WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return !server.Calls("CloseNotification").empty();
        },
        10s));
    m_notifier.reset(); // waits for what is under way
    // The log is read again after the notifier is gone, so a second request that was still on its
    // way would show up here.
    const auto closes = server.Calls("CloseNotification");
    ASSERT_EQ(closes.size(), 1U);
    EXPECT_EQ(closes[0], "CloseNotification 1");
}

TEST_F(NotifierTest, AHungServerIsAFailureAndHoldsNothingUp)
{
    // Without the template the mock has no methods, so the test adds the one it needs.
    test::CDbusMock server(
        m_bus.Address(), false,
        {"org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications"},
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    ASSERT_TRUE(server.Ok());
    // The method sleeps for 30 seconds, longer than the 20 that the wait below allows. A failure
    // seen in that time has therefore come without the server's answer.
    ASSERT_TRUE(
        server.AddMethod("org.freedesktop.Notifications", "GetCapabilities", "", "as", "__import__('time').sleep(30)"));
    Counter failed;
    Count(&CDbusNotifier::Failed, failed);
    const auto before = std::chrono::steady_clock::now();
    // Show is called directly, because ShowAndWait gives up after 10 seconds and would hide how
    // long the call itself takes.
    m_notifier->Show(QStringLiteral("Velquist"), QStringLiteral("velquist"), kTitle, kText, 20000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s); // returns without waiting for the server
    EXPECT_TRUE(WaitForSignal(failed, 20s));
}

TEST_F(NotifierTest, ClickOnNotificationDaemonsBubbleIsReported)
{
    if (!test::HaveProgram("/usr/lib/notification-daemon/notification-daemon") || !test::HaveProgram("xdotool")) {
        GTEST_SKIP() << "notification-daemon or xdotool is not installed";
    }
    ASSERT_TRUE(m_xvfb.Ok());
    const auto server = StartServer({"/usr/lib/notification-daemon/notification-daemon"});
    Counter clicked;
    Count(&CDbusNotifier::Clicked, clicked);
    ASSERT_TRUE(ShowAndWait());

    std::string bubble;
    // The server's answer does not mean that the bubble is already on screen, so its window is
    // polled for.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            bubble = X("xdotool search --onlyvisible --class notification-daemon 2>/dev/null | head -n1");
            return !bubble.empty();
        },
        10s));
    // The output ends in a newline, which would cut the next shell command in two after the
    // window's id.
    bubble.pop_back();
    // The position is relative to the bubble's own window, so it does not matter where the server
    // places it.
    X("xdotool mousemove --window " + bubble + " 60 40 click 1");
    EXPECT_TRUE(WaitForSignal(clicked)) << test::ReadFile(m_home / "server.log");
}

TEST_F(NotifierTest, DunstInvokesTheDefaultAction)
{
    if (!test::HaveProgram("dunst") || !test::HaveProgram("dunstctl")) {
        GTEST_SKIP() << "dunst is not installed";
    }
    ASSERT_TRUE(m_xvfb.Ok());
    const auto server = StartServer({"dunst"});
    Counter clicked;
    Counter closed;
    Count(&CDbusNotifier::Clicked, clicked);
    Count(&CDbusNotifier::Closed, closed);
    ASSERT_TRUE(ShowAndWait());

    const std::string dunstctl = "DBUS_SESSION_BUS_ADDRESS=" + ShellQuote(m_bus.Address()) + " dunstctl ";
    // The output is compared with its newline. Waiting for one displayed notice makes sure there
    // is something for the action to apply to.
    ASSERT_TRUE(test::WaitFor([&] { return test::RunCommand(dunstctl + "count displayed") == "1\n"; }, 10s));
    test::RunCommand(dunstctl + "action 0");
    EXPECT_TRUE(WaitForSignal(clicked)) << test::ReadFile(m_home / "server.log");
    // The click must be reported without a Closed before it.
    EXPECT_EQ(closed.count, 0);
}

} // namespace
} // namespace velquist
