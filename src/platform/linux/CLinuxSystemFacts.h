#pragma once

#include "ports/ISystemFacts.h"

#include <string_view>

namespace velquist {

// The facts of a Linux system: the distribution's name from os-release, the kernel release, /proc/meminfo
// and the process's address-space limit.
class CLinuxSystemFacts final : public ISystemFacts {
public:
    std::string ProductName() const override;
    std::optional<OsVersionNumbers> Version() const override;
    MemoryStatus Memory() const override;

    // PRETTY_NAME of an os-release text, unquoted and unescaped; "Linux" when the text names none.
    static std::string PrettyNameOf(std::string_view osRelease);

    // Major, minor and patch level of a kernel release such as "6.1.0-18-amd64"; none when it starts with no number.
    static std::optional<OsVersionNumbers> ParseKernelRelease(std::string_view release);

    // The memory status from a /proc/meminfo text, the address-space limit (none: unlimited) and the
    // address space in use, all in bytes.
    static MemoryStatus MemoryFrom(std::string_view meminfo, std::optional<std::uint64_t> addressSpaceLimit,
                                   std::uint64_t addressSpaceUsed);
};

} // namespace velquist
