/*
 * Stands in for message boxes in tests: Show stores its arguments and returns at once, with the
 * oldest number queued through Answer or, when the queue is empty, a default that depends on the
 * buttons. One mutex guards both lists, so Show may run on one thread while a test queues or reads
 * on another.
 */
#pragma once

#include "views/IMessageBox.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace velquist {

// Records every message box and answers with scripted results (IDOK, or the first button, when none is left).
class CFakeMessageBox final : public IMessageBox {
public:
    struct Record {
        std::string text;
        std::string caption;
        MbButtons buttons;
        MbIcon icon;
    };

    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back({text, caption, buttons, icon});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return buttons == MbButtons::YesNo ? IDYES : IDOK;
    }

    void Answer(int result)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(result);
    }
    // Returns a copy, so the caller can walk it while Show goes on adding.
    std::vector<Record> Records()
    {
        std::lock_guard lock(m_mutex);
        return m_records;
    }
    // Queued answers stay; only the records go.
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_records.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Record> m_records;
    std::deque<int> m_answers;
};

} // namespace velquist
