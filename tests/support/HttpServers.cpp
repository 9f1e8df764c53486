/*
 * Provides HTTP servers and proxies on the loopback address for tests. Three classes wrap
 * installed programs: they take a free port, write a configuration into a private folder, start
 * the program as a child and set m_port only once the port accepts connections, so 0 means that
 * the start failed. The scripted server runs in a thread of the test process instead. It takes one
 * connection at a time, records the request, sends its fixed bytes and then ends the connection as
 * the mode says.
 */
#include "HttpServers.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquist::test {

namespace {

// An upper bound only: the waits end sooner, when the port accepts or the child has exited.
constexpr auto kStartTimeout = std::chrono::milliseconds(20000);

// Hands the folder to user (for servers that drop root).
void GiveTo(const std::string& folder, const char* user)
{
    // Only root can give files away. For another user the server runs under that same user, who
    // owns the folder already.
    if (::getuid() != 0) {
        return;
    }
    // An account that does not exist leaves the folder as it was. With mode 0750 the new owner can
    // write, its group can read and others have no access.
    if (const passwd* account = ::getpwnam(user)) {
        RunCommand("chown -R " + std::to_string(account->pw_uid) + ":" + std::to_string(account->pw_gid) + " '" + folder
                   + "'");
        ::chmod(folder.c_str(), 0750);
    }
}

} // namespace

// Makes a TCP connection and drops it without sending a byte. With no listener on the port the
// connect is refused, which gives false.
bool PortAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

CNginx::CNginx(const std::string& root, const std::string& extraConfig)
{
    const int port = FreePort();
    const std::string& d = m_dir.Path();
    // With "daemon off" and "master_process off" nginx stays a single foreground process, so the
    // child watched here is the server itself. The pid file, logs and temporary paths all point
    // into the private folder, so an ordinary user can run it beside an installed nginx.
    WriteFile(m_dir / "nginx.conf",
              "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d
                  + "/error.log info;\nevents { worker_connections 64; }\nhttp {\n"
                    "  log_format velquist '$request_method \"$request_uri\" $server_protocol \"$http_user_agent\" "
                    "\"$http_cache_control\" $status';\n"
                    "  access_log "
                  + d + "/access.log velquist;\n  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d
                  + "/proxy;\n  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d
                  + "/uwsgi;\n  scgi_temp_path " + d
                  + "/scgi;\n  types { application/octet-stream bin; }\n"
                    "  default_type application/octet-stream;\n  server {\n    listen 127.0.0.1:"
                  + std::to_string(port) + ";\n    root " + root + ";\n" + extraConfig + "\n  }\n}\n");
    // -e names the error log for the time before the configuration has been read.
    m_process.emplace(CChildProcess::Options {{"nginx", "-p", d, "-e", d + "/error.log", "-c", m_dir / "nginx.conf"},
                                              {},
                                              d + "/stdout",
                                              d + "/stderr",
                                              {},
                                              true});
    // The wait ends on an open port or on a dead child, and the second Running check separates the
    // two. On failure m_port stays 0 and Ok is false.
    if (WaitFor([&] { return PortAccepts(port) || !m_process->Running(); }, kStartTimeout) && m_process->Running()) {
        m_port = port;
    }
}

CSquid::CSquid(const std::string& username, const std::string& password)
{
    const int port = FreePort();
    const std::string& d = m_dir.Path();
    // Creates the password file that the auth helper in the configuration below reads. -b takes
    // the password from the command line and -c makes a new file.
    RunCommand("htpasswd -bc '" + (m_dir / "passwd") + "' '" + username + "' '" + password + "' 2>/dev/null");
    // Squid takes the first http_access rule that matches, so the allow line must stand before
    // "deny all". "cache deny all" keeps answers from being stored, so a repeated request goes to
    // the origin server again.
    WriteFile(m_dir / "squid.conf",
              "http_port 127.0.0.1:" + std::to_string(port) + "\npid_filename " + d + "/squid.pid\naccess_log stdio:"
                  + d + "/access.log\ncache_log " + d + "/cache.log\ncache_store_log none\ncoredump_dir " + d
                  + "\ncache deny all\ncache_mem 0 MB\nshutdown_lifetime 0 seconds\nvisible_hostname velquist-test\n"
                    "cache_effective_user proxy\n"
                    "auth_param basic program /usr/lib/squid/basic_ncsa_auth "
                  + d
                  + "/passwd\nauth_param basic realm velquist-test\nauth_param basic children 1 startup=1\n"
                    "acl authenticated proxy_auth REQUIRED\nhttp_access allow authenticated\nhttp_access deny all\n");
    // Must follow the writing of both files, since the chown reaches only what is in the folder by
    // then. Started as root, squid switches to the "proxy" user, who has to read the passwords and
    // write the logs here.
    GiveTo(d, "proxy");
    // -N keeps squid from going into the background, where the child would end while the server
    // runs on.
    m_process.emplace(
        CChildProcess::Options {{"squid", "-N", "-f", m_dir / "squid.conf"}, {}, "/dev/null", "/dev/null", {}, true});
    if (WaitFor([&] { return PortAccepts(port) || !m_process->Running(); }, kStartTimeout) && m_process->Running()) {
        m_port = port;
    }
}

CTinyproxy::CTinyproxy(const std::string& username, const std::string& password)
{
    const int port = FreePort();
    const std::string& d = m_dir.Path();
    const bool root = ::getuid() == 0;
    // The User and Group lines are written only for root, because an ordinary user cannot switch
    // accounts.
    WriteFile(m_dir / "tinyproxy.conf",
              std::string(root ? "User nobody\nGroup nogroup\n" : "") + "Port " + std::to_string(port)
                  + "\nListen 127.0.0.1\nTimeout 30\nPidFile \"" + d + "/tinyproxy.pid\"\nLogFile \"" + d
                  + "/tinyproxy.log\"\nLogLevel Info\nMaxClients 10\nAllow 127.0.0.1\nBasicAuth " + username + " "
                  + password + "\nDisableViaHeader Yes\n");
    // The same account as in the User line above, so that tinyproxy can still write its log after
    // the switch.
    GiveTo(d, "nobody");
    // -d keeps tinyproxy in the foreground, as the Running checks need.
    m_process.emplace(CChildProcess::Options {
        {"tinyproxy", "-d", "-c", m_dir / "tinyproxy.conf"}, {}, d + "/stdout", d + "/stderr", {}, true});
    if (WaitFor([&] { return PortAccepts(port) || !m_process->Running(); }, kStartTimeout) && m_process->Running()) {
        m_port = port;
    }
}

// Maps the flag to a mode: true is Stall and false is Close. A call with the response alone lands
// here through the default argument; Trickle can be asked for only through the other constructor.
CScriptedHttpServer::CScriptedHttpServer(std::string response, bool stall)
    : CScriptedHttpServer(std::move(response), stall ? Stall : Close)
{
}

CScriptedHttpServer::CScriptedHttpServer(std::string response, Mode mode)
    : m_response(std::move(response)), m_mode(mode)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // sin_port is still 0, so bind lets the kernel pick a free port, and getsockname reads back
    // which one it was.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        // No thread is started and m_port stays 0. The destructor copes with this through its
        // joinable check.
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Started last, because Serve uses the listener, the response and the mode from its first
    // moment.
    m_thread = std::thread([this] { Serve(); });
}

CScriptedHttpServer::~CScriptedHttpServer()
{
    // The order matters: raise the flag, wait for the thread, then close the listener. Closing it
    // earlier would leave Serve polling a descriptor that may already belong to something else.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    ::close(m_listener);
}

std::vector<std::string> CScriptedHttpServer::Requests()
{
    // Serve appends from its own thread, so the list is copied under the lock.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CScriptedHttpServer::Serve()
{
    // Stalled connections are parked here, so the loop can go on to accept the next client while
    // they stay open.
    std::vector<int> held;
    while (!m_stop) {
        pollfd waiting {m_listener, POLLIN, 0};
        // The 50 ms limit makes the loop look at m_stop regularly even when no client comes.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::string request;
        char chunk[4096];
        // Reads up to the blank line that ends the headers. A body is not waited for, though bytes
        // of it that arrive in the same chunk are kept.
        while (request.find("\r\n\r\n") == std::string::npos && !m_stop) {
            pollfd readable {fd, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // The client closed or the read failed. What has arrived so far is still recorded,
            // even if it is empty, and the response is still tried.
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<std::size_t>(n));
        }
        {
            // Recorded before the answer goes out, so a client that has its response will find its
            // request in Requests.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        std::size_t sent = 0;
        while (sent < m_response.size()) {
            // send may take only part of the bytes, so the loop continues from sent. MSG_NOSIGNAL
            // turns a vanished client into an error return; otherwise SIGPIPE could end the test
            // process.
            const ssize_t n = ::send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        // Trickling keeps this thread busy, so a further client is not served until this one goes.
        while (m_mode == Trickle && !m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::send(fd, " ", 1, MSG_NOSIGNAL) != 1) {
                break;
            }
        }
        if (m_mode == Stall) {
            held.push_back(fd);
        } else {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }
    for (const int fd : held) {
        ::close(fd);
    }
}

} // namespace velquist::test
