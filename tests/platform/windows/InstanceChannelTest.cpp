/*
 * Checks that commands sent over a named pipe reach the copy that claimed the pipe and that its
 * replies return. The test's thread plays that copy's GUI thread: handlers run on it, and only
 * while it pumps the queue shared through Gui(). Send blocks its caller, so WhilePumping moves it
 * to a second thread and keeps pumping here until it returns. CRunningCopy claims and serves the
 * pipe first, then a second channel of the same name sends. Raw pipe calls and edited frames cover
 * refused input, and two tests withhold pumping to check time limits.
 */
#include "platform/fake/CFakeGuiThread.h"
#include "platform/windows/CWinInstanceChannel.h"
#include "platform/windows/PipeMessages.h"
#include "scheduler/CommandLine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sddl.h>
#include <string>
#include <vector>

namespace velquist {
namespace {

using namespace std::chrono_literals;

// A pipe name of this test alone: a later test never meets an earlier one's server.
std::wstring TestPipeName(const std::wstring& user = L"S-1-5-21-0-0-0-1000")
{
    // The counter separates tests within one process and the process id separates test programs
    // running at once. The user comes last, so a test can vary that part or append to it.
    static int counter = 0;
    return L"\\\\.\\pipe\\Velquist-test" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter)
        + L"-" + user;
}

// The running copy's GUI thread: this test's own thread, which carries out commands while it pumps.
CFakeGuiThread& Gui()
{
    // Built on first use and shared by all tests here, so a task left unpumped by one test would
    // be run by the next one that pumps.
    static CFakeGuiThread gui;
    return gui;
}

// Runs call on a thread of its own while this thread, the running copy's GUI thread, runs its tasks.
template<class Call> auto WhilePumping(Call call)
{
    // The async policy is needed: a deferred call would never become ready, and the loop below
    // would not end. The loop pumps at least once, then again about every 5ms, and get() hands on
    // the result or an exception.
    auto result = std::async(std::launch::async, std::move(call));
    do {
        Gui().Pump();
    } while (result.wait_for(5ms) != std::future_status::ready);
    return result.get();
}

// GoogleTest's checks on received commands need a comparison of the whole command; a field added
// to InstanceCommand has to be added here too, or its loss on the way would go unnoticed.
bool operator==(const InstanceCommand& a, const InstanceCommand& b)
{
    return a.kind == b.kind && a.action == b.action && a.moment == b.moment && a.seconds == b.seconds
        && a.relative == b.relative;
}

InstanceCommand Command(InstanceCommand::Kind kind, std::optional<PowerAction> action = std::nullopt,
                        std::time_t moment = 0, int seconds = 0, bool relative = false)
{
    InstanceCommand command;
    command.kind = kind;
    command.action = action;
    command.moment = moment;
    command.seconds = seconds;
    command.relative = relative;
    return command;
}

// The running copy: claims the pipe and answers each command with the handler's reply, on this thread.
struct CRunningCopy {
    explicit CRunningCopy(std::wstring name) : channel(Gui(), std::move(name))
    {
        // Claiming comes before serving. The handler captures this, so the object must stay where
        // it was built.
        claimed = channel.Claim();
        channel.Serve([this](const InstanceCommand& command) {
            EXPECT_EQ(::GetCurrentThreadId(), guiThread) << "commands are carried out on the GUI thread";
            received.push_back(command);
            // Looked up at each call, so a test can replace answer after construction and the next
            // command already gets the new one.
            return answer(command);
        });
    }
    CWinInstanceChannel channel;
    bool claimed = false;
    DWORD guiThread = ::GetCurrentThreadId();
    std::vector<InstanceCommand> received;
    std::function<InstanceReply(const InstanceCommand&)> answer
        = [](const InstanceCommand&) { return ReplyLine(0, "done"); };
};

TEST(WinInstanceChannelTest, EveryCommandArrivesAsSentAndItsReplyComesBack)
{
    const std::wstring name = TestPipeName();
    CRunningCopy running(name);
    ASSERT_TRUE(running.claimed);
    running.answer = [](const InstanceCommand& command) {
        // Each reply field gets a value that differs from a plain default for at least one kind,
        // so a field dropped in transit shows up. Cancel alone yields exit code 1, Status alone
        // sets scheduled.
        InstanceReply reply = ReplyLine(command.kind == InstanceCommand::Kind::Cancel ? 1 : 0,
                                        "reply to " + std::to_string(static_cast<int>(command.kind)));
        reply.scheduled = command.kind == InstanceCommand::Kind::Status;
        reply.action = PowerAction::Hibernate;
        reply.moment = 1798150200;
        return reply;
    };
    // The values probe the ends of the fields: a negative moment must keep its sign, and 366 * 24
    // * 3600 = 31622400 seconds is the longest postponement accepted. FramesAreBoundedAndChecked
    // shows that one second more is refused.
    const std::vector<InstanceCommand> commands = {
        Command(InstanceCommand::Kind::Start, PowerAction::Restart, 1798150200, 60, true),
        Command(InstanceCommand::Kind::Start, std::nullopt, -86400),
        Command(InstanceCommand::Kind::Postpone, std::nullopt, 0, 366 * 24 * 3600),
        Command(InstanceCommand::Kind::Cancel),
        Command(InstanceCommand::Kind::Status),
        Command(InstanceCommand::Kind::Show),
    };
    for (const InstanceCommand& command : commands) {
        // A fresh channel for each command, as each later start of the program would have; the
        // running copy must serve one caller after another.
        CWinInstanceChannel later(Gui(), name);
        const auto reply = WhilePumping([&] { return later.Send(command); });
        ASSERT_TRUE(reply) << "kind " << static_cast<int>(command.kind);
        EXPECT_EQ(reply->exitCode, command.kind == InstanceCommand::Kind::Cancel ? 1 : 0);
        EXPECT_EQ(reply->text, "reply to " + std::to_string(static_cast<int>(command.kind)));
        EXPECT_EQ(reply->scheduled, command.kind == InstanceCommand::Kind::Status);
        EXPECT_EQ(reply->action, PowerAction::Hibernate);
        EXPECT_EQ(reply->moment, 1798150200);
    }
    // Equal sizes are asserted first because the loop below indexes received by the positions of
    // commands.
    ASSERT_EQ(running.received.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_TRUE(running.received[i] == commands[i]) << "command " << i;
    }
}

TEST(WinInstanceChannelTest, StatusAndCancelActOnTheRunningCopysSchedule)
{
    const std::wstring name = TestPipeName();
    CRunningCopy running(name);
    bool scheduled = true;
    running.answer = [&scheduled](const InstanceCommand& command) {
        if (command.kind == InstanceCommand::Kind::Cancel) {
            // Reads the old state and clears it in one step: the first Cancel sees true and
            // answers 0, and any later command finds no schedule and answers 1.
            const bool had = std::exchange(scheduled, false);
            return had ? ReplyLine(0, "Restart cancelled.") : ReplyLine(1, kNoSchedule);
        }
        if (!scheduled) {
            return ReplyLine(1, kNoSchedule);
        }
        InstanceReply reply = ReplyLine(0, "Restart at 2026-12-24 23:30:00, in 59s.");
        reply.scheduled = true;
        reply.action = PowerAction::Restart;
        reply.moment = 1798150200;
        return reply;
    };
    CWinInstanceChannel later(Gui(), name);
    // The failed claim leaves the object usable as a sender, and the rest of the test sends
    // through it.
    EXPECT_FALSE(later.Claim()) << "a second copy finds the channel held";

    auto status = WhilePumping([&] { return later.Send(Command(InstanceCommand::Kind::Status)); });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 0);
    EXPECT_TRUE(status->scheduled);
    EXPECT_EQ(status->action, PowerAction::Restart);
    EXPECT_EQ(status->text, "Restart at 2026-12-24 23:30:00, in 59s.");

    const auto cancel = WhilePumping([&] { return later.Send(Command(InstanceCommand::Kind::Cancel)); });
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->exitCode, 0);

    // The same question as before now gets exit code 1, which shows that Cancel changed the state
    // of the running copy and not merely the reply.
    status = WhilePumping([&] { return later.Send(Command(InstanceCommand::Kind::Status)); });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->exitCode, 1);
    EXPECT_FALSE(status->scheduled);
    EXPECT_EQ(status->text, "No schedule.");
}

TEST(WinInstanceChannelTest, AnotherUsersOrSessionsNameIsNeverReached)
{
    const std::wstring name = TestPipeName();
    CRunningCopy running(name);
    // The first name has another user part and, through the counter, another number. The second is
    // the running copy's name with one character more, ending in 10000 instead of 1000, so a match
    // by prefix would be caught.
    for (const std::wstring& other : {TestPipeName(L"S-1-5-21-0-0-0-1001"), name + L"0"}) {
        CWinInstanceChannel elsewhere(Gui(), other);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(WhilePumping([&] { return elsewhere.Send(Command(InstanceCommand::Kind::Status)); }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "no running copy there: no wait either";
        // Claimed only after the failed Send, since a claim made earlier would give that Send a
        // server to find. The channel ends with the loop pass.
        EXPECT_TRUE(elsewhere.Claim()) << "that name is free for its own first copy";
    }
    EXPECT_TRUE(running.received.empty());

    const std::wstring& ours = CWinInstanceChannel::PipeNameOfThisUser();
    const std::wstring start = L"\\\\.\\pipe\\Velquist-";
    // Asserted rather than expected, because substr below throws if the name is shorter than the
    // prefix. What follows the prefix is the session number, a hyphen and the user's SID.
    ASSERT_EQ(ours.compare(0, start.size(), start), 0);
    DWORD session = 0;
    ASSERT_TRUE(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    EXPECT_EQ(ours.substr(start.size()), std::to_wstring(session) + L"-S-1-5-21-0-0-0-1000")
        << "Wine gives its user one fixed SID";
}

// Writes frame to the pipe as a foreign caller would and reads what comes back: nothing, when it is refused.
std::optional<std::string> RawCall(const std::wstring& name, const std::string& frame)
{
    // Waits up to five seconds for a free pipe instance, as the server may still be finishing with
    // the previous caller. Failures to connect return a text, not nullopt, so they can't pass for
    // a refusal in the test.
    if (!::WaitNamedPipeW(name.c_str(), 5000)) {
        return std::string("no pipe");
    }
    HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        return std::string("no connection");
    }
    // A client handle starts in byte mode; in message mode one ReadFile takes exactly one reply
    // frame.
    DWORD mode = PIPE_READMODE_MESSAGE;
    ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    DWORD bytes = 0;
    std::optional<std::string> answer;
    if (::WriteFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), &bytes, nullptr)) {
        // Sized for the longest reply; bytes then says how much of it was filled. A failed write
        // or read leaves answer empty, which is how a refusal looks to the caller.
        std::string buffer(kMaxReplyFrame, '\0');
        if (::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &bytes, nullptr)) {
            answer = buffer.substr(0, bytes);
        }
    }
    ::CloseHandle(pipe);
    return answer;
}

TEST(WinInstanceChannelTest, GarbageGetsNoAnswerAndTheNextCallerIsServed)
{
    const std::wstring name = TestPipeName();
    CRunningCopy running(name);
    // Well formed except for its content: Command leaves seconds at 0, and a postponement by
    // nothing is refused.
    std::string postponeByNothing = EncodeCommand(Command(InstanceCommand::Kind::Postpone));
    std::string badKind = EncodeCommand(Command(InstanceCommand::Kind::Status));
    // Byte 7 of a command frame holds the kind, byte 8 the action and byte 6 the version. Each of
    // these frames has one byte altered, so the refusal can be traced to that field.
    badKind[7] = 9;
    std::string badAction = EncodeCommand(Command(InstanceCommand::Kind::Start));
    badAction[8] = 6;
    std::string version2 = EncodeCommand(Command(InstanceCommand::Kind::Status));
    version2[6] = 2;
    std::string longer = EncodeCommand(Command(InstanceCommand::Kind::Status)) + "x";
    // The length at the front counts the bytes after its own four. Raising it by one makes it
    // agree with the added "x", so the frame has to be refused for its surplus byte and not for a
    // wrong length.
    longer[0] = static_cast<char>(longer[0] + 1);
    const std::vector<std::string> garbage = {
        "",
        "hello",
        EncodeCommand(Command(InstanceCommand::Kind::Status)).substr(0, 12),
        std::string("\x12\0\0\0WQ\x01", 7) + std::string(15, '\0'),
        std::string(64 * 1024, 'A'),
        postponeByNothing,
        badKind,
        badAction,
        version2,
        longer,
    };
    // All frames go to the same running copy, so each refusal must also leave the pipe ready for
    // the next connection.
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        EXPECT_EQ(WhilePumping([&] { return RawCall(name, garbage[i]); }), std::nullopt) << "frame " << i;
    }
    EXPECT_TRUE(running.received.empty());

    CWinInstanceChannel later(Gui(), name);
    const auto reply = WhilePumping([&] { return later.Send(Command(InstanceCommand::Kind::Status)); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text, "done");
}

TEST(WinInstanceChannelTest, AHungRunningCopyNeitherHangsTheCallerNorRunsTheCommandLater)
{
    const std::wstring name = TestPipeName();
    CWinInstanceChannel channel(Gui(), name, 300ms);
    ASSERT_TRUE(channel.Claim());
    int carriedOut = 0;
    channel.Serve([&carriedOut](const InstanceCommand&) {
        ++carriedOut;
        return ReplyLine(0, "done");
    });
    // This thread, the GUI thread, runs no tasks meanwhile.
    CWinInstanceChannel later(Gui(), name, 300ms);
    const auto started = std::chrono::steady_clock::now();
    // Sent from the GUI thread itself without pumping, so the handler cannot run. Send has to give
    // up by its own limit and return nothing.
    EXPECT_FALSE(later.Send(Command(InstanceCommand::Kind::Cancel)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    // The loop runs again: the withdrawn command stays undone, and a new one is carried out.
    ::Sleep(500);
    // The pause of 500ms outlasts the 300ms given to both channels. Pumping now would run the
    // Cancel if it were still pending, and carriedOut would be 2 instead of 1.
    const auto reply = WhilePumping([&] { return later.Send(Command(InstanceCommand::Kind::Status)); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(carriedOut, 1);
}

// A command that the running copy takes up late, when the caller has nearly given up, is answered: reported as
// unanswered after it was carried out, a retried --postpone would postpone twice.
TEST(WinInstanceChannelTest, ACommandTakenUpLateIsStillAnswered)
{
    const std::wstring name = TestPipeName();
    CWinInstanceChannel channel(Gui(), name, 1000ms);
    ASSERT_TRUE(channel.Claim());
    int carriedOut = 0;
    channel.Serve([&carriedOut](const InstanceCommand&) {
        ++carriedOut;
        ::Sleep(600); // the command itself takes a while
        return ReplyLine(0, "postponed");
    });
    CWinInstanceChannel later(Gui(), name, 1000ms);
    // Sent from another thread because this one has to stay away from its queue for the next
    // 700ms.
    auto reply = std::async(std::launch::async,
                            [&] { return later.Send(Command(InstanceCommand::Kind::Postpone, std::nullopt, 0, 60)); });
    ::Sleep(700); // the GUI thread is busy when the command arrives
    // The command starts after about 700ms and takes 600ms, so its answer is due at about 1300ms,
    // past the 1000ms limit. Once a command has been taken up, the sender must wait beyond that
    // limit. The wrapped get() only lets this thread pump meanwhile.
    const auto answer = WhilePumping([&] { return reply.get(); });
    EXPECT_EQ(carriedOut, 1);
    ASSERT_TRUE(answer) << "a command carried out is answered";
    EXPECT_EQ(answer->text, "postponed");
}

TEST(WinInstanceChannelTest, FramesAreBoundedAndChecked)
{
    // 400 characters of three bytes make 1200 bytes, meant to exceed the text limit.
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "\xE2\x82\xAC"; // the euro sign, three bytes
    }
    const std::string frame = EncodeReply(ReplyLine(2, text));
    EXPECT_LE(frame.size(), kMaxReplyFrame);
    const auto decoded = DecodeReply(frame);
    ASSERT_TRUE(decoded);
    // Dividing and multiplying by 3 rounds the limit down to whole characters: a limit of 100
    // bytes would keep 99, since the hundredth byte would begin a character that no longer fits.
    EXPECT_EQ(decoded->text, text.substr(0, kMaxReplyText / 3 * 3)) << "cut between two characters";
    EXPECT_EQ(decoded->exitCode, 2);

    std::string wrongExit = frame;
    // Byte 7 of a reply frame is the exit code, and 3 is outside what DecodeReply accepts, while 2
    // passed above.
    wrongExit[7] = 3;
    std::string shortText = EncodeReply(ReplyLine(0, "abc"));
    // The text length follows four bytes of frame length, three of header, three single-byte
    // fields and the eight-byte moment, which puts it at offset 18.
    shortText[4 + 3 + 3 + 8] = 4; // says four bytes of text, holds three
    std::string extra = EncodeReply(ReplyLine(0, "abc")) + "d";
    for (const std::string& bad : {wrongExit, shortText, extra, frame.substr(0, frame.size() - 1), std::string()}) {
        EXPECT_FALSE(DecodeReply(bad));
    }
    EXPECT_FALSE(DecodeCommand(EncodeCommand(Command(InstanceCommand::Kind::Postpone, std::nullopt, 0, -1))));
    EXPECT_FALSE(
        DecodeCommand(EncodeCommand(Command(InstanceCommand::Kind::Postpone, std::nullopt, 0, 366 * 24 * 3600 + 1))));
}

} // namespace
} // namespace velquist
