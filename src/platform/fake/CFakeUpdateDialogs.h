#pragma once

#include "ports/ICredentialProtector.h"
#include "update/IRetrievalProgress.h"
#include "views/IUpdateDialogs.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velquist {

// Scripted answers for the update's dialogs; records what they were asked.
class CFakeUpdateDialogs final : public IUpdateDialogs {
public:
    struct ProxyAnswer {
        int result = 0;
        std::string username;
        std::string password;
    };
    struct SaveAnswer {
        bool confirmed = false;
        std::string path; // the path handed back; empty keeps the one passed in
    };

    std::deque<int> m_installSaveAnswers;
    std::deque<SaveAnswer> m_saveAnswers;
    std::deque<ProxyAnswer> m_proxyAnswers;
    bool m_closeAnswer = false;

    std::vector<InstallSaveTexts> m_installSaveAsked;
    std::vector<std::pair<SaveFileRequest, std::string>> m_saveAsked; // request and the path it started at
    int m_proxyAsked = 0;
    int m_closeAsked = 0;
    std::string m_closeTitle; // the title the last CloseApplicationWindows matched

    // Runs at each question, before it is answered (e.g. to cancel while a dialog is open).
    std::function<void()> m_onAsked;

    int RunInstallSave(const InstallSaveTexts& texts) override
    {
        Asked();
        std::lock_guard lock(m_mutex);
        m_installSaveAsked.push_back(texts);
        return Take(m_installSaveAnswers, -1);
    }
    std::optional<std::string> RunSaveFileDialog(const SaveFileRequest& request, const std::string& startPath) override
    {
        Asked();
        std::lock_guard lock(m_mutex);
        m_saveAsked.emplace_back(request, startPath);
        const SaveAnswer answer = Take(m_saveAnswers, SaveAnswer {});
        if (!answer.confirmed) {
            return std::nullopt;
        }
        return answer.path.empty() ? startPath : answer.path;
    }
    ProxyCredentialsAnswer RunProxyCredentials() override
    {
        Asked();
        std::lock_guard lock(m_mutex);
        ++m_proxyAsked;
        const ProxyAnswer answer = Take(m_proxyAnswers, ProxyAnswer {1, {}, {}});
        return {answer.result, answer.username, answer.password};
    }
    bool CloseApplicationWindows(const std::string& title) override
    {
        Asked();
        std::lock_guard lock(m_mutex);
        ++m_closeAsked;
        m_closeTitle = title;
        return m_closeAnswer;
    }

private:
    void Asked()
    {
        if (m_onAsked) {
            m_onAsked();
        }
    }
    template<class T> static T Take(std::deque<T>& answers, T fallback)
    {
        if (answers.empty()) {
            return fallback;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::mutex m_mutex;
};

// A reversible stand-in for the per-user protection: "P1" + the bytes reversed. Anything else is Invalid;
// with the key made unavailable, recognised data gives KeyUnavailable.
class CFakeCredentialProtector final : public ICredentialProtector {
public:
    bool m_keyAvailable = true;

    Result Protect(std::string_view plain) override
    {
        if (!m_keyAvailable) {
            return {Status::KeyUnavailable, {}};
        }
        return {Status::Ok, "P1" + std::string(plain.rbegin(), plain.rend())};
    }
    Result Unprotect(std::string_view bytes) override
    {
        if (bytes.size() < 2 || bytes.substr(0, 2) != "P1") {
            return {Status::Invalid, {}};
        }
        if (!m_keyAvailable) {
            return {Status::KeyUnavailable, {}};
        }
        return {Status::Ok, std::string(bytes.rbegin(), bytes.rend() - 2)};
    }
};

// Records what the transfer showed. Any thread may call it.
class CFakeRetrievalProgress final : public IRetrievalProgress {
public:
    std::vector<std::string> m_statusTexts;
    std::vector<int> m_positions;
    int m_shown = 0;
    int m_hideDisabled = 0;
    int m_closed = 0;
    void SetStatusText(const std::string& text) override { m_statusTexts.push_back(text); }
    void SetProgressPos(int position) override { m_positions.push_back(position); }
    void ShowAgain() override { ++m_shown; }
    void DisableHide() override { ++m_hideDisabled; }
    void Close() override { ++m_closed; }
};

} // namespace velquist
