/*
 * Two independent test doubles: one passes a test's sleep and wake calls to a single stored
 * listener, the other logs changes of a keep-awake hold. The listener runs inside Sleep or Wake,
 * before they return, and without one they do nothing.
 */
#pragma once

#include "ports/IKeepAwake.h"
#include "ports/ISleepEvents.h"

#include <string>
#include <utility>
#include <vector>

namespace velquist {

// The machine's sleep and wake, played by the test.
class CFakeSleepEvents final : public ISleepEvents {
public:
    void Watch(Listener listener) override { m_listener = std::move(listener); }
    void Unwatch() override { m_listener = {}; }
    bool Watching() const { return static_cast<bool>(m_listener); }
    void Sleep() { Fire(true); }
    void Wake() { Fire(false); }

private:
    void Fire(bool sleeping)
    {
        if (m_listener) {
            m_listener(sleeping);
        }
    }
    Listener m_listener;
};

// Records holds and releases, in order ("Hold <why>", "Release").
class CFakeKeepAwake final : public IKeepAwake {
public:
    void Hold(const std::string& why) override
    {
        // Holds don't nest and only a change is logged: Hold("a"), Hold("b"), Release leaves "Hold
        // a", "Release".
        if (!m_bHeld) {
            m_calls.push_back("Hold " + why);
        }
        m_bHeld = true;
    }
    void Release() override
    {
        if (m_bHeld) {
            m_calls.emplace_back("Release");
        }
        m_bHeld = false;
    }
    bool Held() const { return m_bHeld; }
    std::vector<std::string> m_calls;

private:
    bool m_bHeld = false;
};

} // namespace velquist
