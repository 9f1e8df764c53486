/*
 * Keeps the process-wide source of system facts in an atomic pointer that is never null: without a
 * platform's object, callers get an empty name, no version and a default MemoryStatus.
 */
#include "ISystemFacts.h"

#include <atomic>

namespace velquist {

namespace {

class CNoSystemFacts final : public ISystemFacts {
public:
    std::string ProductName() const override { return {}; }
    std::optional<OsVersionNumbers> Version() const override { return std::nullopt; }
    MemoryStatus Memory() const override { return {}; }
};

CNoSystemFacts g_noFacts;
std::atomic<ISystemFacts*> g_facts {&g_noFacts};

} // namespace

ISystemFacts& SystemFacts()
{
    return *g_facts.load();
}

void SetSystemFacts(ISystemFacts* facts)
{
    g_facts.store(facts != nullptr ? facts : &g_noFacts);
}

} // namespace velquist
