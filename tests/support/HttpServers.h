#pragma once

#include "TestSupport.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velquist::test {

// nginx serving a folder on 127.0.0.1 with its own configuration, pid file and logs in a private folder.
// The access log has one line per request: method "uri" protocol "user agent" "cache-control" status.
class CNginx {
public:
    // extraConfig goes into the server block (e.g. locations).
    explicit CNginx(const std::string& root, const std::string& extraConfig = "");
    bool Ok() const { return m_port != 0; }
    int Port() const { return m_port; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string AccessLog() const { return ReadFile(m_dir / "access.log"); }
    std::string ErrorLog() const { return ReadFile(m_dir / "error.log"); }

private:
    CTempDir m_dir;
    std::optional<CChildProcess> m_process;
    int m_port = 0;
};

// squid as a forward proxy on 127.0.0.1 that demands basic authentication (user and password given), with no
// disk cache and everything of its own in a private folder. As root it runs as the "proxy" user.
class CSquid {
public:
    CSquid(const std::string& username, const std::string& password);
    bool Ok() const { return m_port != 0; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string AccessLog() const { return ReadFile(m_dir / "access.log"); }

private:
    CTempDir m_dir;
    std::optional<CChildProcess> m_process;
    int m_port = 0;
};

// tinyproxy with basic authentication, which answers a missing or wrong password with 401 where squid says 407.
class CTinyproxy {
public:
    CTinyproxy(const std::string& username, const std::string& password);
    bool Ok() const { return m_port != 0; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    CTempDir m_dir;
    std::optional<CChildProcess> m_process;
    int m_port = 0;
};

// A server that answers every connection with the bytes it is given, for misbehaving responses: after the
// bytes it closes the connection, holds it open without a word (stall) until the server goes, or goes on
// sending a blank every 100 ms (trickle) until the client or the server goes.
class CScriptedHttpServer {
public:
    enum Mode { Close, Stall, Trickle };
    CScriptedHttpServer(std::string response, bool stall = false);
    CScriptedHttpServer(std::string response, Mode mode);
    CScriptedHttpServer(const CScriptedHttpServer&) = delete;
    CScriptedHttpServer& operator=(const CScriptedHttpServer&) = delete;
    ~CScriptedHttpServer();
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests();

private:
    void Serve();

    std::string m_response;
    Mode m_mode;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// True once something accepts TCP connections on 127.0.0.1:port.
bool PortAccepts(int port);

} // namespace velquist::test
