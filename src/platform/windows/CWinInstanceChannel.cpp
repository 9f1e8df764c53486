#include "CWinInstanceChannel.h"

#include "PipeMessages.h"
#include "WinHandles.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <sddl.h>
#include <thread>
#include <utility>
#include <vector>

namespace velquist {

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"VelquistInstanceCommands";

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

// The running copy's side: the pipe's one instance, the thread that waits for callers on it, and the window
// through which their commands reach the GUI thread. One caller at a time; others wait in WaitNamedPipe.
class CWinInstanceChannel::CServer {
public:
    CServer(CHandle pipe, DWORD timeoutMs) : m_pipe(std::move(pipe)), m_timeoutMs(timeoutMs) { }
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    ~CServer()
    {
        ::SetEvent(m_stop.get());
        if (m_worker.joinable()) {
            m_worker.join();
        }
        // A command still posted finds no window and is never carried out.
        if (m_window != nullptr) {
            ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            ::DestroyWindow(m_window);
        }
    }

    void Serve(Handler handler)
    {
        if (m_worker.joinable()) {
            return;
        }
        m_handler = std::move(handler);
        WNDCLASSEXW windowClass {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &CServer::WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        ::RegisterClassExW(&windowClass); // fails harmlessly when an earlier object registered it
        m_window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                     nullptr);
        if (m_window == nullptr || !m_stop || !m_io || !m_answered) {
            return; // callers find the pipe, and no answer: they report that the running copy does not answer
        }
        ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_worker = std::thread([this] { Run(); });
    }

private:
    enum class State { Idle, Posted, Running, Answered };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kCommandMessage) {
            if (auto* self = reinterpret_cast<CServer*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
                self->OnCommandMessage(wParam);
            }
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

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
        const std::optional<InstanceReply> reply = CarryOut(*command);
        if (!reply || !WriteFrame(pipe, m_io.get(), m_timeoutMs, m_stop.get(), EncodeReply(*reply)).Ok()) {
            return;
        }
        // The caller closes its end once it has read the answer; disconnecting earlier would throw it away.
        std::string rest;
        ReadFrame(pipe, m_io.get(), m_timeoutMs, m_stop.get(), rest, 1);
    }

    // On the worker: hands the command to the GUI thread and waits for its answer. A command that the GUI thread
    // has not taken up within the time limit is withdrawn; one under way is waited for.
    std::optional<InstanceReply> CarryOut(const InstanceCommand& command)
    {
        WPARAM sequence = 0;
        {
            std::lock_guard lock(m_mutex);
            m_command = command;
            m_state = State::Posted;
            sequence = ++m_sequence;
        }
        ::ResetEvent(m_answered.get());
        const HANDLE waits[2] = {m_answered.get(), m_stop.get()};
        DWORD waited = WAIT_FAILED;
        if (::PostMessageW(m_window, kCommandMessage, sequence, 0)) {
            waited = ::WaitForMultipleObjects(2, waits, FALSE, m_timeoutMs);
        }
        std::unique_lock lock(m_mutex);
        if (waited == WAIT_TIMEOUT && m_state == State::Running) {
            lock.unlock();
            ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            lock.lock();
        }
        const bool answered = m_state == State::Answered;
        m_state = State::Idle;
        return answered ? std::optional<InstanceReply>(m_reply) : std::nullopt;
    }

    // On the GUI thread.
    void OnCommandMessage(WPARAM sequence)
    {
        InstanceCommand command;
        {
            std::lock_guard lock(m_mutex);
            if (m_state != State::Posted || sequence != m_sequence) {
                return; // withdrawn
            }
            m_state = State::Running;
            command = m_command;
        }
        InstanceReply reply = m_handler(command);
        {
            std::lock_guard lock(m_mutex);
            m_reply = std::move(reply);
            m_state = State::Answered;
        }
        ::SetEvent(m_answered.get());
    }

    CHandle m_pipe;
    DWORD m_timeoutMs;
    CHandle m_stop = NewEvent();
    CHandle m_io = NewEvent();
    CHandle m_answered = NewEvent();
    Handler m_handler;
    HWND m_window = nullptr;
    std::thread m_worker;

    std::mutex m_mutex; // guards what follows, shared by the worker and the GUI thread
    State m_state = State::Idle;
    WPARAM m_sequence = 0;
    InstanceCommand m_command;
    InstanceReply m_reply;
};

CWinInstanceChannel::CWinInstanceChannel() : CWinInstanceChannel(PipeNameOfThisUser()) { }

CWinInstanceChannel::CWinInstanceChannel(std::wstring pipeName, std::chrono::milliseconds timeout)
    : m_strPipeName(std::move(pipeName)), m_timeout(timeout)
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
        // other failure leaves this copy alone.
        const DWORD error = ::GetLastError();
        return error != ERROR_ACCESS_DENIED && error != ERROR_PIPE_BUSY;
    }
    m_pServer = std::make_unique<CServer>(std::move(pipe), static_cast<DWORD>(m_timeout.count()));
    return true;
}

void CWinInstanceChannel::Serve(Handler handler)
{
    if (m_pServer) {
        m_pServer->Serve(std::move(handler));
    }
}

std::optional<InstanceReply> CWinInstanceChannel::Send(const InstanceCommand& command)
{
    if (m_strPipeName.empty()) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    auto remainingMs = [deadline] {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<DWORD>(std::max<long long>(left.count(), 0));
    };
    CHandle pipe;
    while (true) {
        // Identification only: a server may learn who calls, never act as the caller.
        pipe.reset(::CreateFileW(m_strPipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE) {
            break;
        }
        // Busy: another caller is being served, or the running copy has not started serving yet.
        if (::GetLastError() != ERROR_PIPE_BUSY || remainingMs() == 0) {
            return std::nullopt;
        }
        // Never 0 here: that would be the pipe's own default wait.
        ::WaitNamedPipeW(m_strPipeName.c_str(), std::max<DWORD>(remainingMs(), 1));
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
    const CHandle event = NewEvent();
    if (!event || !WriteFrame(pipe.get(), event.get(), remainingMs(), nullptr, EncodeCommand(command)).Ok()) {
        return std::nullopt;
    }
    std::string frame;
    if (!ReadFrame(pipe.get(), event.get(), remainingMs(), nullptr, frame, kMaxReplyFrame).Ok()) {
        return std::nullopt;
    }
    return DecodeReply(frame);
}

} // namespace velquist
