#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velquist {

// The memory situation, in bytes, with the percentage of physical memory in use.
struct MemoryStatus {
    std::uint32_t memoryLoad = 0;
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalPageFile = 0;
    std::uint64_t availPageFile = 0;
    std::uint64_t totalVirtual = 0;
    std::uint64_t availVirtual = 0;
};

// The operating system's version: major, minor and build number.
struct OsVersionNumbers {
    int major = 0;
    int minor = 0;
    int build = 0;
    friend bool operator==(const OsVersionNumbers&, const OsVersionNumbers&) = default;
};

// What the start-up log tells of the system it runs on.
class ISystemFacts {
public:
    virtual ~ISystemFacts() = default;

    // The operating system's product name; empty when it can't be read.
    virtual std::string ProductName() const = 0;

    // The operating system's version; none when the query fails.
    virtual std::optional<OsVersionNumbers> Version() const = 0;

    virtual MemoryStatus Memory() const = 0;
};

} // namespace velquist
