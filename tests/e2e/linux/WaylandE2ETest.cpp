#include "platform/linux/CIniRegistryStore.h"
#include "settings/Registry.h"
#include "support/DbusMock.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <deque>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace velquist {
namespace {

using namespace std::chrono_literals;
using test::CDbusMock;
using test::CProgramSession;
using test::ShellQuote;

constexpr const char* kTitle = "Velquist by Brellik Software";
constexpr const char* kSocket = "velquist-wayland";

// One object of the program's accessibility tree: its owner on the accessibility bus and its path.
struct CAccessible {
    std::string bus;
    std::string path;
};

// The program on a Wayland desktop without a tray (GNOME without its AppIndicator extension): weston's headless
// backend with its desktop shell, the Wayland platform and no X display, a private session bus, and
// python3-dbusmock's logind on a private system bus. Nothing can type into a headless compositor, so the test
// works the window as an assistive tool does, over an accessibility bus of its own (AT-SPI); what is on screen
// is read from weston's scene graph.
class WaylandE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::HaveProgram("weston") || !test::HaveProgram("weston-debug")) {
            GTEST_SKIP() << "weston is not installed (tools/install-deps.sh test)";
        }
        ASSERT_TRUE(m_systemBus.Ok());
        ASSERT_TRUE(m_logind.Ok());
        ASSERT_TRUE(m_a11yBus.Ok());
        test::WriteFile(m_bin / "systemctl",
                        "#!/bin/sh\necho \"$@\" >>" + ShellQuote(m_bin / "systemctl.args") + "\nexit 1\n", 0755);
        CProgramSession::Options options;
        options.tray = false;
        options.systemBusAddress = m_systemBus.Address();
        const char* path = std::getenv("PATH");
        options.env = {
            {"PATH", m_bin.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", kSocket},
            {"QT_QPA_PLATFORM", "wayland"},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
        };
        // In a sanitizer build, Mesa's EGL (started for the window's decorations) leaves an allocation of a driver
        // it has unloaded: the full allocation stack lets tests/lsan.supp recognise it as not ours.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        options.env["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") + ":fast_unwind_on_malloc=0";
        m_session = std::make_unique<CProgramSession>(options);
        ASSERT_TRUE(m_session->Ok());
        // The desktop's accessibility service names the accessibility bus, as at-spi-bus-launcher does.
        m_a11yService.emplace(m_session->SessionBusAddress(), false,
                              std::vector<std::string> {"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus"},
                              "org.a11y.Bus", "/org/a11y/bus");
        ASSERT_TRUE(m_a11yService->Ok());
        ASSERT_TRUE(
            m_a11yService->AddMethod("org.a11y.Bus", "GetAddress", "", "s", "ret = '" + m_a11yBus.Address() + "'"));
        ASSERT_TRUE(m_a11yService->Control(
            "AddProperties", {"org.a11y.Status", "{'IsEnabled': <true>, 'ScreenReaderEnabled': <true>}"}));
        m_weston.emplace(
            test::CChildProcess::Options {{"weston", "--backend=headless-backend.so", "--socket", kSocket,
                                           "--no-config", "--debug", "--idle-time=0", "--width=1024", "--height=768"},
                                          {{"XDG_RUNTIME_DIR", m_session->RuntimeDir()}},
                                          m_session->Home() + "/weston.log",
                                          m_session->Home() + "/weston.log",
                                          {},
                                          true});
        // Ready once its shell has put up the panel.
        ASSERT_TRUE(test::WaitFor([&] { return SceneGraph().find("panel for output") != std::string::npos; }, 30s))
            << test::ReadFile(m_session->Home() + "/weston.log");
    }

    void StoreWarning(const std::string& seconds)
    {
        CIniRegistryStore store(m_session->ConfigDir());
        store.SetDword(kSettingsKey, kCheckWarn, 2);
        store.SetString(kSettingsKey, kEditWarn, seconds);
    }

    std::string SceneGraph() const
    {
        return test::RunCommand("XDG_RUNTIME_DIR=" + ShellQuote(m_session->RuntimeDir()) + " WAYLAND_DISPLAY=" + kSocket
                                + " timeout 10 weston-debug scene-graph 2>/dev/null");
    }

    // The main window is in one of the compositor's layers, so on screen: a minimised or unmapped one is in none.
    bool WindowOnScreen() const
    {
        return SceneGraph().find(std::string("top-level window '") + kTitle + "'") != std::string::npos;
    }

    std::string Call(const CAccessible& object, const std::string& method, const std::string& args = "") const
    {
        return test::RunCommand("timeout 10 gdbus call --address " + ShellQuote(m_a11yBus.Address()) + " --dest "
                                + ShellQuote(object.bus) + " --object-path " + ShellQuote(object.path) + " --method "
                                + method + " " + args + " 2>/dev/null");
    }

    // An accessible object's name (a label's or a button's text).
    std::string Name(const CAccessible& object) const
    {
        const std::string reply = Call(object, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible Name");
        std::smatch match;
        return std::regex_search(reply, match, std::regex(R"re(<['"](.*)['"]>)re")) ? match.str(1) : std::string();
    }

    // The text of an editable field (a picker's).
    std::string Text(const CAccessible& object) const
    {
        const std::string reply = Call(object, "org.a11y.atspi.Text.GetText", "-- 0 -1");
        std::smatch match;
        return std::regex_search(reply, match, std::regex(R"re(\('(.*)',\))re")) ? match.str(1) : std::string();
    }

    // The program's objects, breadth first from its root (found on the bus), each with its name; a nameless one
    // (a picker) with its text instead.
    std::vector<std::pair<CAccessible, std::string>> Objects() const
    {
        std::vector<std::pair<CAccessible, std::string>> objects;
        std::deque<CAccessible> queue;
        const std::string names = test::RunCommand(
            "timeout 10 gdbus call --address " + ShellQuote(m_a11yBus.Address())
            + " --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames"
              " 2>/dev/null");
        const std::regex unique(R"re('(:[0-9.]+)')re");
        for (std::sregex_iterator it(names.begin(), names.end(), unique), end; it != end; ++it) {
            queue.push_back({it->str(1), "/org/a11y/atspi/accessible/root"});
        }
        const std::regex child(R"re(\('(:[0-9.]+)', (?:objectpath )?'([^']+)'\))re");
        while (!queue.empty() && objects.size() < 200) {
            const CAccessible object = queue.front();
            queue.pop_front();
            const std::string name = Name(object);
            objects.emplace_back(object, name.empty() ? Text(object) : name);
            const std::string children = Call(object, "org.a11y.atspi.Accessible.GetChildren");
            for (std::sregex_iterator it(children.begin(), children.end(), child), end; it != end; ++it) {
                queue.push_back({it->str(1), it->str(2)});
            }
        }
        return objects;
    }

    // Waits for the window's controls, as a screen reader finds them: Start, Stop, the time picker (the field
    // that reads a time of day) and the status line as it reads at the start.
    bool FindControls()
    {
        const std::regex timeOfDay(R"(\d\d:\d\d:\d\d)");
        const std::map<std::string, CAccessible*> named = {
            {"Start Timer", &m_start},
            {"Stop Timer", &m_stop},
            {"Choose the shutdown date and time then click 'Start Timer'", &m_statusLine},
        };
        return test::WaitFor(
            [&] {
                int found = 0;
                for (const auto& [object, text] : Objects()) {
                    if (const auto it = named.find(text); it != named.end()) {
                        *it->second = object;
                        ++found;
                    } else if (std::regex_match(text, timeOfDay)) {
                        m_timePicker = object;
                        ++found;
                    }
                }
                return found == 4;
            },
            30s);
    }

    bool Press(const CAccessible& button) const
    {
        return Call(button, "org.a11y.atspi.Action.DoAction", "0").find("true") != std::string::npos;
    }

    // Starts the program and a schedule a few seconds ahead, typed into the time picker: the first tick of the
    // schedule (ten seconds after Start) sees it arrive. The window stays on screen: nothing could bring it back.
    void StartScheduleAFewSecondsAhead()
    {
        // Keep clear of midnight, where the date picker would have to change too.
        test::WaitFor(
            [] {
                const std::time_t now = std::time(nullptr);
                std::tm local {};
                localtime_r(&now, &local);
                return local.tm_hour != 23 || local.tm_min != 59 || local.tm_sec < 30;
            },
            40s);
        m_session->Start();
        ASSERT_TRUE(FindControls()) << m_session->Output();
        ASSERT_TRUE(test::WaitFor([&] { return WindowOnScreen(); }, 20s)) << SceneGraph();
        const std::time_t moment = std::time(nullptr) + 8;
        std::tm local {};
        localtime_r(&moment, &local);
        char text[16];
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
        Call(m_timePicker, "org.a11y.atspi.EditableText.SetTextContents", ShellQuote(text));
        ASSERT_TRUE(Press(m_start));
        ASSERT_TRUE(WaitForStatus("Shutdown scheduled for specified time."));
    }

    // The status line reads the text (a regular expression).
    bool WaitForStatus(const std::string& status)
    {
        const std::regex wanted(status);
        return test::WaitFor([&] { return std::regex_match(Name(m_statusLine), wanted); }, 40s);
    }

    void EndProgram()
    {
        ::kill(m_session->Process().Pid(), SIGTERM);
        const auto status = m_session->Process().Wait(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << m_session->Output();
    }

    test::CDbusDaemon m_systemBus {"system"};
    CDbusMock m_logind {
        m_systemBus.Address(), true, {"-t", "logind"}, "org.freedesktop.login1", "/org/freedesktop/login1"};
    test::CDbusDaemon m_a11yBus {"session"};
    test::CTempDir m_bin;
    std::unique_ptr<CProgramSession> m_session;
    std::optional<CDbusMock> m_a11yService;
    std::optional<test::CChildProcess> m_weston;
    CAccessible m_start;
    CAccessible m_stop;
    CAccessible m_timePicker;
    CAccessible m_statusLine;
};

TEST_F(WaylandE2E, AbortFromTheNoticeWithdrawsItAndTheWindowIsOnScreen)
{
    StoreWarning("60");
    CDbusMock notices(m_session->SessionBusAddress(), false, {"-t", "notification_daemon"},
                      "org.freedesktop.Notifications", "/org/freedesktop/Notifications");
    ASSERT_TRUE(notices.Ok());
    StartScheduleAFewSecondsAhead();
    ASSERT_TRUE(test::WaitFor([&] { return !notices.Calls("Notify").empty(); }, 40s)) << m_session->Output();
    EXPECT_TRUE(WindowOnScreen()) << SceneGraph();

    // The click, as the server reports it: the focus token first, then the action.
    ASSERT_TRUE(notices.Control(
        "EmitSignal",
        {"org.freedesktop.Notifications", "ActivationToken", "us", "[<uint32 1>, <'velquist-test-token'>]"}));
    ASSERT_TRUE(notices.Control("EmitSignal",
                                {"org.freedesktop.Notifications", "ActionInvoked", "us", "[<uint32 1>, <'default'>]"}));
    EXPECT_TRUE(WaitForStatus("Shutdown aborted as requested")) << m_session->Output();
    EXPECT_TRUE(test::WaitFor([&] { return !notices.Calls("CloseNotification").empty(); }, 20s));
    EXPECT_TRUE(test::WaitFor([&] { return WindowOnScreen(); }, 20s)) << SceneGraph();

    EndProgram();
    EXPECT_EQ(notices.Calls("CloseNotification"), std::vector<std::string> {"CloseNotification 1"});
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
    EXPECT_EQ(test::ReadFile(m_bin / "systemctl.args"), "");
}

// Neither a tray nor a notification server: the window, with its countdown and its Stop, is the only warning.
TEST_F(WaylandE2E, WithoutTrayOrNoticeTheWarningIsOnScreenAndStopEndsIt)
{
    StoreWarning("60");
    StartScheduleAFewSecondsAhead();
    ASSERT_TRUE(WaitForStatus("Shutdown in 60 seconds\\.\\.\\.")) << m_session->Output();
    // The compositor shows the window a moment after the program maps it.
    EXPECT_TRUE(test::WaitFor([&] { return WindowOnScreen(); }, 20s)) << SceneGraph();
    ASSERT_TRUE(Press(m_stop));
    EXPECT_TRUE(WaitForStatus("Shutdown timer stopped as requested\\.")) << m_session->Output();
    EXPECT_TRUE(test::WaitFor([&] { return WindowOnScreen(); }, 20s)) << SceneGraph();

    EndProgram();
    EXPECT_TRUE(m_logind.Calls("PowerOff").empty());
}

} // namespace
} // namespace velquist
