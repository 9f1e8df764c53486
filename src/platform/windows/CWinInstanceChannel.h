#pragma once

#include "ports/IInstanceChannel.h"

#include <chrono>
#include <memory>
#include <string>

namespace velquist {

class IGuiThread;

// The named pipe \\.\pipe\Velquist-<session id>-<user SID>: the running copy holds its only instance, made
// with FILE_FLAG_FIRST_PIPE_INSTANCE, an access list for the user alone and PIPE_REJECT_REMOTE_CLIENTS. A later
// start writes one command frame and reads one reply frame (PipeMessages.h), and talks only to a server whose
// process belongs to its own user. The running copy waits for callers on a thread of its own, blocked in an
// overlapped ConnectNamedPipe; each command is carried out on the GUI thread (CallOnGuiThread) and its answer
// written back.
class CWinInstanceChannel final : public IInstanceChannel {
public:
    // The channel of this process's user and session. gui: the thread on which Serve's handler runs.
    explicit CWinInstanceChannel(IGuiThread& gui);
    // pipeName: the pipe's full name. timeout: how long a later start waits for the pipe, how long the running
    // copy waits for a caller's frames, and how long after the command frame it may still take the command up;
    // the caller waits twice that for the answer, so that a command taken up at the last moment is answered.
    CWinInstanceChannel(IGuiThread& gui, std::wstring pipeName,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    ~CWinInstanceChannel() override;
    CWinInstanceChannel(const CWinInstanceChannel&) = delete;
    CWinInstanceChannel& operator=(const CWinInstanceChannel&) = delete;

    bool Claim() override;
    // On the GUI thread, after Claim.
    void Serve(Handler handler) override;
    std::optional<InstanceReply> Send(const InstanceCommand& command) override;

    // "\\.\pipe\Velquist-<session id>-<SID of the user>"; empty when the user's SID cannot be read.
    static std::wstring PipeNameOfThisUser();

    class CServer;

private:
    // True unless the pipe that holds the name refuses this user or is served by another user's process.
    bool ServedByThisUser() const;

    IGuiThread& m_gui;
    std::wstring m_strPipeName;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<CServer> m_pServer;
};

} // namespace velquist
