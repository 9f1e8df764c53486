#include "CWinInstanceChannel.h"

#include "PipeMessages.h"
#include "WinHandles.h"
#include "threading/GuiThreadCall.h"

#include <windows.h>

#include <algorithm>
#include <sddl.h>
#include <thread>
#include <utility>
#include <vector>

namespace velquist {

namespace {

CHandle NewEvent()
{
    return CHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

std::wstring SidText(std::vector<BYTE> sid)
{
    return sid.empty() ? std::wstring() : velquist::SidText(sid.data());
}

// True when the process runs as this process's user.
bool RunsAsThisUser(DWORD processId)
{
    const CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process == nullptr) {
        return false;
    }
    const std::vector<BYTE> user = TokenUserSid(::GetCurrentProcess());
    return !user.empty() && TokenUserSid(process.get()) == user;
}

// One overlapped call on the pipe, waited for until it ends, the time is up or stop (when given) is set; the
// last two cancel it. error: ERROR_SUCCESS, or why it failed (ERROR_MORE_DATA: a message longer than the buffer).
struct IoResult {
    DWORD error = ERROR_SUCCESS;
    DWORD bytes = 0;
    bool Ok() const { return error == ERROR_SUCCESS; }
};

template<class Call> IoResult Overlapped(HANDLE pipe, HANDLE event, DWORD timeoutMs, HANDLE stop, Call call)
{
    OVERLAPPED overlapped {};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    IoResult result;
    if (call(&overlapped, &result.bytes)) {
        // Done at once; the count the call wrote may be wrong for an overlapped handle.
        ::GetOverlappedResult(pipe, &overlapped, &result.bytes, FALSE);
        return result;
    }
    result.error = ::GetLastError();
    if (result.error != ERROR_IO_PENDING) {
        return result;
    }
    const HANDLE waits[2] = {event, stop};
    const DWORD waited = ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, timeoutMs);
    if (waited != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
    }
    // The call owns overlapped until it has ended, cancelled or not.
    if (::GetOverlappedResult(pipe, &overlapped, &result.bytes, TRUE)) {
        result.error = ERROR_SUCCESS;
    } else {
        result.error = waited == WAIT_OBJECT_0 ? ::GetLastError() : ERROR_TIMEOUT;
    }
    return result;
}

IoResult ReadFrame(HANDLE pipe, HANDLE event, DWORD timeoutMs, HANDLE stop, std::string& frame, std::size_t maxSize)
{
    frame.assign(maxSize, '\0');
    const IoResult read = Overlapped(pipe, event, timeoutMs, stop, [&](OVERLAPPED* overlapped, DWORD* bytes) {
        return ::ReadFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), bytes, overlapped) != FALSE;
    });
    frame.resize(read.Ok() ? read.bytes : 0);
    return read;
}

IoResult WriteFrame(HANDLE pipe, HANDLE event, DWORD timeoutMs, HANDLE stop, const std::string& frame)
{
    const IoResult written = Overlapped(pipe, event, timeoutMs, stop, [&](OVERLAPPED* overlapped, DWORD* bytes) {
        return ::WriteFile(pipe, frame.data(), static_cast<DWORD>(frame.size()), bytes, overlapped) != FALSE;
    });
    return written.Ok() && written.bytes != frame.size() ? IoResult {ERROR_WRITE_FAULT, written.bytes} : written;
}

} // namespace

// The running copy's side: the pipe's one instance and the thread that waits for callers on it; their commands
// reach the GUI thread through CallOnGuiThread. One caller at a time; others wait in WaitNamedPipe.
class CWinInstanceChannel::CServer {
public:
    CServer(IGuiThread& gui, CHandle pipe, DWORD timeoutMs)
        : m_gui(gui), m_pipe(std::move(pipe)), m_timeoutMs(timeoutMs)
    {
    }
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    ~CServer()
    {
        // Releases a wait for the GUI thread as well as the pipe's own waits; a command still queued never runs.
        m_cancel->Cancel();
        ::SetEvent(m_stop.get());
        if (m_worker.joinable()) {
            m_worker.join();
        }
    }

    void Serve(Handler handler)
    {
        if (m_worker.joinable()) {
            return;
        }
        m_handler = std::make_shared<Handler>(std::move(handler));
        if (!m_stop || !m_io) {
            return; // callers find the pipe, and no answer: they report that the running copy does not answer
        }
        m_worker = std::thread([this] { Run(); });
    }

private:
    // The worker: one caller after another until the stop.
    void Run()
    {
        const HANDLE pipe = m_pipe.get();
        while (::WaitForSingleObject(m_stop.get(), 0) != WAIT_OBJECT_0) {
            const IoResult connected
                = Overlapped(pipe, m_io.get(), INFINITE, m_stop.get(), [pipe](OVERLAPPED* overlapped, DWORD*) {
                      return ::ConnectNamedPipe(pipe, overlapped) != FALSE;
                  });
            if (connected.Ok() || connected.error == ERROR_PIPE_CONNECTED) {
                ServeCaller();
            } else if (connected.error != ERROR_NO_DATA) {
                return; // stopped, or the pipe is broken: no busy loop on a lasting error
            }
            ::DisconnectNamedPipe(pipe);
        }
    }

    // One command in, one answer out. A frame that is too long or malformed, or a caller that is too slow, gets
    // no answer.
    void ServeCaller()
    {
        const HANDLE pipe = m_pipe.get();
        std::string frame;
        if (!ReadFrame(pipe, m_io.get(), m_timeoutMs, m_stop.get(), frame, kMaxCommandFrame).Ok()) {
            return;
        }
        const std::optional<InstanceCommand> command = DecodeCommand(frame);
        if (!command) {
            return;
        }
        // The caller's wait counts from this frame too (see Send): a command the GUI thread has not taken up
        // within the time limit is withdrawn, one under way is waited for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
        const std::optional<InstanceReply> reply = CallOnGuiThread(
            m_gui, m_cancel, deadline,
            [handler = m_handler, command = *command] { return std::optional<InstanceReply>((*handler)(command)); },
            std::optional<InstanceReply>());
        if (!reply || !WriteFrame(pipe, m_io.get(), m_timeoutMs, m_stop.get(), EncodeReply(*reply)).Ok()) {
            return;
        }
        // The caller closes its end once it has read the answer; disconnecting earlier would throw it away.
        std::string rest;
        ReadFrame(pipe, m_io.get(), m_timeoutMs, m_stop.get(), rest, 1);
    }

    IGuiThread& m_gui;
    CHandle m_pipe;
    DWORD m_timeoutMs;
    std::shared_ptr<CCancellation> m_cancel = std::make_shared<CCancellation>();
    CHandle m_stop = NewEvent();
    CHandle m_io = NewEvent();
    // Shared with the calls on the GUI thread, which a stop may leave running after this object has gone.
    std::shared_ptr<Handler> m_handler;
    std::thread m_worker;
};

CWinInstanceChannel::CWinInstanceChannel(IGuiThread& gui) : CWinInstanceChannel(gui, PipeNameOfThisUser()) { }

CWinInstanceChannel::CWinInstanceChannel(IGuiThread& gui, std::wstring pipeName, std::chrono::milliseconds timeout)
    : m_gui(gui), m_strPipeName(std::move(pipeName)), m_timeout(timeout)
{
}

CWinInstanceChannel::~CWinInstanceChannel() = default;

std::wstring CWinInstanceChannel::PipeNameOfThisUser()
{
    const std::wstring sid = SidText(TokenUserSid(::GetCurrentProcess()));
    DWORD session = 0;
    if (sid.empty() || !::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) {
        return {};
    }
    return L"\\\\.\\pipe\\Velquist-" + std::to_wstring(session) + L"-" + sid;
}

bool CWinInstanceChannel::Claim()
{
    if (m_pServer) {
        return true;
    }
    const std::wstring sid = SidText(TokenUserSid(::GetCurrentProcess()));
    if (m_strPipeName.empty() || sid.empty()) {
        return true; // no channel to hold: this copy runs alone
    }
    // Owned by the user and open to the user alone.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &rawDescriptor,
                                                                nullptr)) {
        return true;
    }
    const std::unique_ptr<void, CLocalFreer> descriptor(rawDescriptor);
    SECURITY_ATTRIBUTES attributes {sizeof attributes, rawDescriptor, FALSE};
    CHandle pipe(::CreateNamedPipeW(
        m_strPipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        static_cast<DWORD>(kMaxReplyFrame), static_cast<DWORD>(kMaxCommandFrame), 0, &attributes));
    if (pipe.get() == INVALID_HANDLE_VALUE) {
        // Windows says ACCESS_DENIED when the pipe exists, Wine PIPE_BUSY (its one instance is taken). Any
        // other failure leaves this copy alone, and so does a pipe of this name that another user made: this
        // copy then runs without a channel rather than not at all.
        const DWORD error = ::GetLastError();
        return (error != ERROR_ACCESS_DENIED && error != ERROR_PIPE_BUSY) || !ServedByThisUser();
    }
    m_pServer = std::make_unique<CServer>(m_gui, std::move(pipe), static_cast<DWORD>(m_timeout.count()));
    return true;
}

void CWinInstanceChannel::Serve(Handler handler)
{
    if (m_pServer) {
        m_pServer->Serve(std::move(handler));
    }
}

namespace {

// The milliseconds left until deadline, 0 once it has passed.
DWORD RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::max<long long>(left.count(), 0));
}

// The caller's end of the pipe, waited for until deadline while it is busy (another caller is being served, or
// the running copy has not started serving yet); INVALID_HANDLE_VALUE, with the last error set, when none.
CHandle ConnectToPipe(const std::wstring& name, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        // Identification only: a server may learn who calls, never act as the caller.
        CHandle pipe(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY || RemainingMs(deadline) == 0) {
            return pipe;
        }
        // Never 0 here: that would be the pipe's own default wait.
        ::WaitNamedPipeW(name.c_str(), std::max<DWORD>(RemainingMs(deadline), 1));
    }
}

} // namespace

bool CWinInstanceChannel::ServedByThisUser() const
{
    const CHandle pipe = ConnectToPipe(m_strPipeName, std::chrono::steady_clock::now() + m_timeout);
    if (pipe.get() == INVALID_HANDLE_VALUE) {
        // The user's own pipe is open to the user: one that refuses the user is another's. Busy all the while,
        // or gone meanwhile, it is taken for the running copy's, whose hand-over then says what it finds.
        return ::GetLastError() != ERROR_ACCESS_DENIED;
    }
    ULONG serverId = 0;
    return !::GetNamedPipeServerProcessId(pipe.get(), &serverId) || RunsAsThisUser(serverId);
}

std::optional<InstanceReply> CWinInstanceChannel::Send(const InstanceCommand& command)
{
    if (m_strPipeName.empty()) {
        return std::nullopt;
    }
    const CHandle pipe = ConnectToPipe(m_strPipeName, std::chrono::steady_clock::now() + m_timeout);
    if (pipe.get() == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    ULONG serverId = 0;
    if (!::SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)
        || !::GetNamedPipeServerProcessId(pipe.get(), &serverId) || !RunsAsThisUser(serverId)) {
        return std::nullopt; // a pipe of this name that another user made is never written to
    }
    if (command.kind == InstanceCommand::Kind::Show) {
        // This start may bring a window forward; the running copy may then do so with its own.
        ::AllowSetForegroundWindow(serverId);
    }
    // Counted from the command frame, as the running copy counts its time to take the command up: twice that
    // leaves a command taken up at its last moment as long again to be carried out and answered.
    const auto deadline = std::chrono::steady_clock::now() + 2 * m_timeout;
    const CHandle event = NewEvent();
    if (!event || !WriteFrame(pipe.get(), event.get(), RemainingMs(deadline), nullptr, EncodeCommand(command)).Ok()) {
        return std::nullopt;
    }
    std::string frame;
    if (!ReadFrame(pipe.get(), event.get(), RemainingMs(deadline), nullptr, frame, kMaxReplyFrame).Ok()) {
        return std::nullopt;
    }
    return DecodeReply(frame);
}

} // namespace velquist
