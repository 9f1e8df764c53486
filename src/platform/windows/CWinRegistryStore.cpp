/*
 * Keeps values under HKEY_CURRENT_USER and translates between the caller's bytes and the
 * registry's UTF-16. Both setters go through Write, which creates a missing key; QueryValue only
 * opens, so a reading creates nothing. It asks for the length, fetches the data, turns texts into
 * zero-terminated UTF-8 and copies the result out only when it fits whole. System errors are
 * returned as their own codes.
 */
#include "CWinRegistryStore.h"

#include "WinText.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace velquist {

namespace {

// "Software\Brellik\Velquist\" names the key without its closing separator.
std::wstring KeyPath(std::string_view subkey)
{
    while (!subkey.empty() && subkey.back() == '\\') {
        subkey.remove_suffix(1);
    }
    return Widen(subkey);
}

// Closes the key on every way out of a function, early returns included. It cannot be copied,
// since two owners would close one handle twice.
class CKey {
public:
    CKey() = default;
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    ~CKey()
    {
        if (m_key != nullptr) {
            ::RegCloseKey(m_key);
        }
    }
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

long Write(std::string_view subkey, std::string_view name, DWORD type, const void* data, DWORD size)
{
    CKey key;
    const LSTATUS opened = ::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(subkey).c_str(), 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    return ::RegSetValueExW(key.Get(), Widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

} // namespace

long CWinRegistryStore::QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size)
{
    CKey key;
    const LSTATUS opened = ::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(subkey).c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    const std::wstring valueName = Widen(name);
    DWORD type = REG_NONE;
    DWORD length = 0;
    LSTATUS status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &length);
    std::vector<BYTE> data;
    // The value may grow between the two calls; ask again until it fits.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // The spare character keeps the buffer from being empty when the value is: with a null
        // pointer RegQueryValueExW would tell only the length. After ERROR_MORE_DATA, length holds
        // the size now needed, and the next round allocates that plus two bytes.
        data.resize(length + sizeof(wchar_t));
        length = static_cast<DWORD>(data.size());
        status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data.data(), &length);
        if (status == ERROR_SUCCESS) {
            data.resize(length);
            break;
        }
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }

    std::string out;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The division drops an odd last byte: 7 bytes give 3 characters.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
        // A text stored with or without its terminating zero reads the same.
        const std::size_t end = text.find(L'\0');
        if (end != std::wstring::npos) {
            text.resize(end);
        }
        out = Narrow(text);
        // The zero counts towards the caller's size: "abc" needs a buffer of 4 bytes.
        out.push_back('\0');
    } else {
        out.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    // The buffer stays untouched here, and the size needed is not told.
    if (out.size() > size) {
        return kStoreMoreData;
    }
    std::memcpy(buffer, out.data(), out.size());
    return kStoreOk;
}

long CWinRegistryStore::SetString(std::string_view subkey, std::string_view name, std::string_view text)
{
    const std::wstring wide = Widen(text);
    // The size is in bytes and includes the terminating zero: "abc" gives (3 + 1) * 2 = 8.
    return Write(subkey, name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

long CWinRegistryStore::SetDword(std::string_view subkey, std::string_view name, std::uint32_t value)
{
    const DWORD data = value;
    return Write(subkey, name, REG_DWORD, &data, sizeof data);
}

} // namespace velquist
