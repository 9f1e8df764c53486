/*
 * Keeps registry values as raw bytes in a map keyed by subkey and name, so that settings code can
 * run without a real registry. SetString and SetDword turn their value into bytes and store it
 * through SetRaw, replacing what was there; QueryValue copies the bytes out unchanged. The mutex
 * isn't recursive and SetRaw takes it, so a method that calls SetRaw must not already hold it.
 */
#pragma once

#include "ports/IRegistryStore.h"
#include "settings/Registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace velquist {

// An in-memory store with the same reading rules as the real one. Raw values may be planted as bytes.
class CFakeRegistryStore final : public IRegistryStore {
public:
    long QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size) override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_values.find(Key(subkey, name));
        if (it == m_values.end()) {
            return kStoreNotFound;
        }
        // A value that doesn't fit leaves the buffer untouched: "abc" is stored as four bytes with
        // its zero, so size 3 gives kStoreMoreData and size 4 succeeds.
        if (it->second.size() > size) {
            return kStoreMoreData;
        }
        std::memcpy(buffer, it->second.data(), it->second.size());
        return kStoreOk;
    }
    long SetString(std::string_view subkey, std::string_view name, std::string_view text) override
    {
        std::string bytes(text);
        bytes.push_back('\0');
        SetRaw(subkey, name, std::move(bytes));
        return kStoreOk;
    }
    long SetDword(std::string_view subkey, std::string_view name, std::uint32_t value) override
    {
        std::string bytes(4, '\0');
        // Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
        for (unsigned i = 0; i < 4; ++i) {
            bytes[i] = static_cast<char>((value >> (8U * i)) & 0xFFU);
        }
        SetRaw(subkey, name, std::move(bytes));
        return kStoreOk;
    }
    void SetRaw(std::string_view subkey, std::string_view name, std::string bytes)
    {
        std::lock_guard lock(m_mutex);
        m_values[Key(subkey, name)] = std::move(bytes);
    }
    bool Has(std::string_view subkey, std::string_view name)
    {
        std::lock_guard lock(m_mutex);
        return m_values.count(Key(subkey, name)) != 0;
    }
    // The text as a reader sees it (up to the first zero byte).
    std::string Text(std::string_view subkey, std::string_view name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_values.find(Key(subkey, name));
        return it == m_values.end() ? std::string() : std::string(it->second.c_str());
    }

private:
    static std::pair<std::string, std::string> Key(std::string_view subkey, std::string_view name)
    {
        // Keys match byte for byte, so names that differ only in case are separate values.
        return {std::string(subkey), std::string(name)};
    }
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

} // namespace velquist
