/*
 * Checks a condition repeatedly until it holds or time runs out; the condition comes before the
 * deadline, so even a zero time-out tests it once.
 */
#include "TestSupport.h"

#include <thread>

namespace velquist::test {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace velquist::test
