/*
 * Answers each query from a public field, which a test may change at any time; resetting m_version
 * makes Version() return an empty optional, and the next call sees it.
 */
#pragma once

#include "ports/ISystemFacts.h"

namespace velquist {

// System facts as a test sets them.
class CFakeSystemFacts final : public ISystemFacts {
public:
    std::string ProductName() const override { return m_productName; }
    std::optional<OsVersionNumbers> Version() const override { return m_version; }
    MemoryStatus Memory() const override { return m_memory; }

    std::string m_productName = "Debian GNU/Linux 12 (bookworm)";
    std::optional<OsVersionNumbers> m_version = OsVersionNumbers {6, 1, 0};
    MemoryStatus m_memory;
};

} // namespace velquist
