/*
 * Plays back the responses a test queued with Script. OpenRequest makes a request, its Send
 * records the options and credentials and takes the next response, and Read hands out that
 * response's body piece by piece. The script and the record of sends belong to the client and are
 * shared by its requests under m_mutex; the response taken and the position in it are each
 * request's own. A request keeps a reference to the client, which must outlive it.
 */
#pragma once

#include "ports/IHttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velquist {

// A scripted HTTP client: every Send takes the next scripted response. Records what was asked.
class CFakeHttpClient final : public IHttpClient {
public:
    struct Response {
        int status = 200;
        std::string body;
        // With -2 a body of "abc" reports 3; another value is reported as it stands, whatever the
        // body holds.
        long long contentLength = -2; // -2: the body's size; -1: no Content-Length
        bool sendFails = false;
        std::size_t maxPerRead = 1 << 20; // a server that delivers less per read than asked
        long long failAfter = -1; // the connection drops after this many body bytes
        bool stall = false; // the server sends the headers, then nothing: reads wait for the deadline or abort
        bool stallHeaders = false; // the server never finishes its headers: Send waits for the deadline or abort
        std::string proxy = "proxy.test:3128"; // the proxy the request went through; empty: direct
    };
    struct Sent {
        HttpRequestOptions options;
        std::string proxyUsername;
        std::string proxyPassword;
    };

    void Script(Response response)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(response));
    }
    void FailOpen(bool fail) { m_failOpen = fail; }
    // Gives a copy made under the lock, so a test can look through it while another thread is
    // sending.
    std::vector<Sent> Sends()
    {
        std::lock_guard lock(m_mutex);
        return m_sends;
    }
    // Runs after every read with the bytes delivered so far (e.g. to press Cancel mid-download).
    std::function<void(long long)> m_onRead;

    std::unique_ptr<IHttpRequest> OpenRequest(const HttpRequestOptions& options, std::string* errorText) override
    {
        if (m_failOpen) {
            if (errorText != nullptr) {
                *errorText = "open failed";
            }
            return nullptr;
        }
        return std::make_unique<CRequest>(*this, options);
    }

private:
    class CRequest final : public IHttpRequest {
    public:
        CRequest(CFakeHttpClient& client, HttpRequestOptions options) : m_client(client), m_options(std::move(options))
        {
        }
        bool Send() override
        {
            {
                std::lock_guard lock(m_client.m_mutex);
                // Recorded before the checks, so a Send that fails on an empty script or a passed
                // deadline is still listed, though it takes no response.
                m_client.m_sends.push_back({m_options, m_username, m_password});
                if (m_client.m_script.empty() || std::chrono::steady_clock::now() >= m_deadline) {
                    return false;
                }
                // Sending the same request again, for instance with proxy credentials set after
                // the first answer, takes the next response and reads its body from the start.
                m_response = m_client.m_script.front();
                m_client.m_script.pop_front();
                m_position = 0;
            }
            // The lock is released by now, so other requests and Script can go on during the wait.
            while (m_response.stallHeaders) {
                if (Aborted() || std::chrono::steady_clock::now() >= m_deadline) {
                    // Makes StatusCode give 0 after the failed wait, as for a response scripted to
                    // fail.
                    m_response.sendFails = true;
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return !m_response.sendFails;
        }
        bool Aborted() const { return m_options.abortFlag != nullptr && m_options.abortFlag->load() != 0; }
        int StatusCode() const override { return m_response.sendFails ? 0 : m_response.status; }
        long long ContentLength() const override
        {
            return m_response.contentLength == -2 ? static_cast<long long>(m_response.body.size())
                                                  : m_response.contentLength;
        }
        void SetDeadline(std::chrono::steady_clock::time_point deadline) override { m_deadline = deadline; }
        std::string ProxyName() const override { return m_response.proxy; }
        void SetProxyCredentials(const std::string& username, const std::string& password) override
        {
            m_username = username;
            m_password = password;
        }
        long Read(char* buffer, std::size_t size) override
        {
            if (m_options.abortFlag != nullptr && m_options.abortFlag->load() != 0) {
                return -1;
            }
            // Nothing clears the flag, so a stalled read ends only in -1, even when the response
            // has a body.
            while (m_response.stall) {
                if ((m_options.abortFlag != nullptr && m_options.abortFlag->load() != 0)
                    || std::chrono::steady_clock::now() >= m_deadline) {
                    return -1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The number of bytes that can be delivered. For a body of 10, failAfter 4 gives 4
            // bytes and then -1; failAfter 50 gives all 10 and then still -1. Without failAfter
            // the reads end with 0.
            const long long limit = m_response.failAfter >= 0
                ? std::min<long long>(m_response.failAfter, static_cast<long long>(m_response.body.size()))
                : static_cast<long long>(m_response.body.size());
            if (static_cast<long long>(m_position) >= limit) {
                return m_response.failAfter >= 0 ? -1 : 0;
            }
            // The check above keeps the position below the limit, so the subtraction cannot wrap.
            // With size 8, maxPerRead 3, limit 10 and position 9, this is 1.
            const std::size_t n = std::min({size, m_response.maxPerRead, static_cast<std::size_t>(limit) - m_position});
            std::memcpy(buffer, m_response.body.data() + m_position, n);
            m_position += n;
            // Runs without the lock and after the position has moved. An abort flag raised in it
            // stops the next Read, while this one still returns its bytes. Reads that give 0 or -1
            // do not get here.
            if (m_client.m_onRead) {
                m_client.m_onRead(static_cast<long long>(m_position));
            }
            return static_cast<long>(n);
        }
        std::string ErrorText() const override { return "send failed"; }

    private:
        CFakeHttpClient& m_client;
        HttpRequestOptions m_options;
        std::string m_username;
        std::string m_password;
        Response m_response;
        std::size_t m_position = 0;
        // Stands for no deadline: until SetDeadline is called, a stalled response waits for the
        // abort flag alone.
        std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    };

    std::mutex m_mutex;
    std::deque<Response> m_script;
    std::vector<Sent> m_sends;
    bool m_failOpen = false;
};

} // namespace velquist
