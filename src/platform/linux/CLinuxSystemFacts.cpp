/*
 * Reports the distribution, the kernel and the memory in two halves: the instance methods read the
 * system, and the static ones turn the text and numbers they are given into results without
 * touching it. PrettyNameOf, ParseKernelRelease and MemoryFrom can therefore be fed sample text.
 * Nothing is cached, so each call reads afresh. A source that cannot be read gives an empty
 * string, nullopt or zero values rather than an error.
 */
#include "CLinuxSystemFacts.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace velquist {

namespace {

// Streams to the end instead of asking for the size first, because files under /proc report a size
// of zero. An empty file gives an empty string, an unopened one nullopt.
std::optional<std::string> ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stops at the first character that is no digit, so "  16384 kB" gives 16384. Text without digits,
// or a number too large for 64 bits, leaves the initial 0.
std::uint64_t ParseUnsigned(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The whole user address space of a process without a limit of its own.
constexpr std::uint64_t kUserAddressSpace = sizeof(void*) == 8 ? (std::uint64_t {1} << 47) : (std::uint64_t {3} << 30);

} // namespace

std::string CLinuxSystemFacts::PrettyNameOf(std::string_view osRelease)
{
    std::optional<std::string> name;
    std::size_t lineStart = 0;
    while (lineStart < osRelease.size()) {
        std::size_t lineEnd = osRelease.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = osRelease.size();
        }
        std::string_view line = osRelease.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        constexpr std::string_view kKey = "PRETTY_NAME=";
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        // Shell quoting: single quotes take everything literally, elsewhere a backslash escapes the next character.
        std::string value;
        // The open quote character, or 0 outside quotes. A single quote within double quotes is
        // plain text, so "Tom's \"OS\"" becomes Tom's "OS".
        char quote = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quote == '\'') {
                if (c == '\'') {
                    quote = 0;
                } else {
                    value += c;
                }
            } else if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (c == '"' || (c == '\'' && quote == 0)) {
                quote = quote == c ? 0 : c;
            } else {
                value += c;
            }
        }
        // Overwritten at each match, so the last PRETTY_NAME line wins, as it would if a shell
        // sourced the file.
        name = value;
    }
    return name.value_or("Linux");
}

std::optional<OsVersionNumbers> CLinuxSystemFacts::ParseKernelRelease(std::string_view release)
{
    // Fields not reached stay 0: "5.15-rc3" gives 5 and 15, stops at the dash and returns 5, 15,
    // 0. A failure at the first number alone yields nullopt.
    int fields[3] = {0, 0, 0};
    const char* p = release.data();
    const char* end = release.data() + release.size();
    for (int i = 0; i < 3; ++i) {
        const auto result = std::from_chars(p, end, fields[i]);
        if (result.ec != std::errc()) {
            if (i == 0) {
                return std::nullopt;
            }
            break;
        }
        p = result.ptr;
        if (p == end || *p != '.') {
            break;
        }
        ++p;
    }
    return OsVersionNumbers {fields[0], fields[1], fields[2]};
}

MemoryStatus CLinuxSystemFacts::MemoryFrom(std::string_view meminfo, std::optional<std::uint64_t> addressSpaceLimit,
                                           std::uint64_t addressSpaceUsed)
{
    // Keeps the numbers in kilobytes as the text gives them; value() below converts to bytes.
    // std::less<> lets find() take a string_view without building a string.
    std::map<std::string, std::uint64_t, std::less<>> kilobytes;
    std::size_t lineStart = 0;
    while (lineStart < meminfo.size()) {
        std::size_t lineEnd = meminfo.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = meminfo.size();
        }
        const std::string_view line = meminfo.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            kilobytes[std::string(line.substr(0, colon))] = ParseUnsigned(line.substr(colon + 1));
        }
    }
    const auto value = [&](std::string_view key) -> std::optional<std::uint64_t> {
        const auto it = kilobytes.find(key);
        return it != kilobytes.end() ? std::optional(it->second * 1024U) : std::nullopt;
    };

    MemoryStatus status;
    status.totalPhys = value("MemTotal").value_or(0);
    // Kernels before 3.14 do not estimate the available memory; free memory is the nearest they give.
    status.availPhys = value("MemAvailable").value_or(value("MemFree").value_or(0));
    // Clamped so that the subtraction for the used memory cannot wrap, even when MemTotal is
    // absent and the total is 0.
    status.availPhys = std::min(status.availPhys, status.totalPhys);
    status.totalPageFile = value("SwapTotal").value_or(0);
    status.availPageFile = std::min(value("SwapFree").value_or(0), status.totalPageFile);
    if (status.totalPhys > 0) {
        const std::uint64_t used = status.totalPhys - status.availPhys;
        // Adding half the total rounds to the nearest percent: 5 used of 8 gives (500 + 4) / 8 =
        // 63.
        status.memoryLoad = static_cast<std::uint32_t>((used * 100U + status.totalPhys / 2U) / status.totalPhys);
    }
    status.totalVirtual = addressSpaceLimit.value_or(kUserAddressSpace);
    status.availVirtual = status.totalVirtual > addressSpaceUsed ? status.totalVirtual - addressSpaceUsed : 0;
    return status;
}

std::string CLinuxSystemFacts::ProductName() const
{
    auto text = ReadWholeFile("/etc/os-release");
    if (!text) {
        text = ReadWholeFile("/usr/lib/os-release");
    }
    return text ? PrettyNameOf(*text) : std::string();
}

std::optional<OsVersionNumbers> CLinuxSystemFacts::Version() const
{
    struct utsname names { };
    if (::uname(&names) != 0) {
        return std::nullopt;
    }
    return ParseKernelRelease(names.release);
}

MemoryStatus CLinuxSystemFacts::Memory() const
{
    std::optional<std::uint64_t> limit;
    struct rlimit addressSpace { };
    // The soft limit is the one in force. Without one, limit stays empty and MemoryFrom takes the
    // whole user address space.
    if (::getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
        limit = addressSpace.rlim_cur;
    }
    std::uint64_t used = 0;
    if (const auto statm = ReadWholeFile("/proc/self/statm")) {
        // The first field of statm is the program's total size in pages; parsing ends at the blank
        // after it.
        used = ParseUnsigned(*statm) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }
    return MemoryFrom(ReadWholeFile("/proc/meminfo").value_or(std::string()), limit, used);
}

} // namespace velquist
