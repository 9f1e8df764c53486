#include "Registry.h"

#include "CSettings.h"
#include "ports/IRegistryStore.h"

#include <climits>
#include <cstring>
#include <vector>

namespace velquist {

bool IsDwordValue(std::string_view name)
{
    for (const SettingInfo& info : SettingsTable()) {
        if (info.name == name) {
            return info.type == SettingType::Dword;
        }
    }
    return false;
}

long ReadRegistryValue(std::string_view subkey, std::string_view valueName, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0) {
        return kStoreMoreData;
    }
    std::memset(buffer, 0, size);
    return RegistryStore().QueryValue(subkey, valueName, buffer, size);
}

std::string ReadRegistryText(std::string_view subkey, std::string_view valueName, std::size_t bufferSize)
{
    std::vector<char> buffer(bufferSize + 1, '\0');
    ReadRegistryValue(subkey, valueName, buffer.data(), bufferSize);
    return std::string(buffer.data()); // the extra byte keeps a text that fills the buffer terminated
}

std::uint32_t ReadRegistryDword(std::string_view subkey, std::string_view valueName)
{
    unsigned char bytes[4] = {};
    ReadRegistryValue(subkey, valueName, reinterpret_cast<char*>(bytes), sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8U)
        | (static_cast<std::uint32_t>(bytes[2]) << 16U) | (static_cast<std::uint32_t>(bytes[3]) << 24U);
}

void WriteRegistryText(std::string_view subkey, std::string_view valueName, std::string_view text)
{
    RegistryStore().SetString(subkey, valueName, text);
}

void WriteRegistryDword(std::string_view subkey, std::string_view valueName, std::uint32_t value)
{
    RegistryStore().SetDword(subkey, valueName, value);
}

int Atoi(std::string_view text)
{
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace velquist
