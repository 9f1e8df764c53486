/*
 * Reads and writes the program's settings in a registry store, driven by a table that gives each
 * setting its key, value name, type, read size and default. Each access looks up the row, resolves
 * the subkey and passes both names to the store. The readers ignore the store's result and rely on
 * a buffer zeroed beforehand, so a query that writes nothing reads as empty text or 0. Only
 * EditWarnText applies a default from the table.
 */
#include "CSettings.h"

#include "base/Atoi.h"
#include "ports/IRegistryStore.h"

#include <cstring>
#include <vector>

namespace velquist {

namespace {

// Texts read for a path or a credential may be long; the warning's text is read into ten bytes.
constexpr SettingInfo kTable[] = {
    {Setting::CheckWarn, SettingKey::Settings, kCheckWarn, SettingType::Dword, 4, {}},
    {Setting::EditWarn, SettingKey::Settings, kEditWarn, SettingType::Text, kEditWarnBufferSize, "20"},
    {Setting::RunLocation, SettingKey::Settings, kRunLocation, SettingType::Text, kPathBufferSize, {}},
    {Setting::DownloadLocation, SettingKey::Settings, kDownloadLocation, SettingType::Text, kPathBufferSize, {}},
    {Setting::ProxyUsername, SettingKey::Proxy, kProxyUsername, SettingType::Text, kPathBufferSize, {}},
    {Setting::ProxyPassword, SettingKey::Proxy, kProxyPassword, SettingType::Text, kPathBufferSize, {}},
    {Setting::ProxyServer, SettingKey::Proxy, kProxyServer, SettingType::Text, kPathBufferSize, {}},
    {Setting::LastDirectory, SettingKey::Profile, kLastDirectory, SettingType::Text, kPathBufferSize, {}},
    {Setting::Action, SettingKey::Settings, kAction, SettingType::Dword, 4, {}},
    {Setting::ClosePrograms, SettingKey::Settings, kClosePrograms, SettingType::Dword, 4, {}},
    {Setting::KeepAwake, SettingKey::Settings, kKeepAwake, SettingType::Dword, 4, {}},
    {Setting::ShowCountdown, SettingKey::Settings, kShowCountdown, SettingType::Dword, 4, {}},
};

} // namespace

std::span<const SettingInfo> SettingsTable()
{
    return kTable;
}

// Searches by id, so the order of the rows does not matter. The reference points into the constant
// table and stays valid for the whole run.
const SettingInfo& Info(Setting setting)
{
    for (const SettingInfo& info : kTable) {
        if (info.id == setting) {
            return info;
        }
    }
    return kTable[0]; // unreachable: every Setting has its row
}

// A leading blank counts as no entry: with the default "20", both "" and " 30" become "20", while
// "30 " is kept. Without a default the text comes back unchanged.
std::string WithDefault(std::string text, std::string_view defaultText)
{
    if (!defaultText.empty() && (text.empty() || text.front() == ' ')) {
        return std::string(defaultText);
    }
    return text;
}

CSettings::CSettings(IRegistryStore& store) : m_store(store) { }

// The profileKey matters only for settings kept under a profile. ReadWholeText and the two DWORD
// methods pass an empty one, so they suit only settings under the other two keys.
std::string CSettings::Subkey(const SettingInfo& info, std::string_view profileKey) const
{
    switch (info.key) {
    case SettingKey::Settings:
        return std::string(kSettingsKey);
    case SettingKey::Proxy:
        return std::string(kProxyKey);
    case SettingKey::Profile:
        return std::string(profileKey);
    }
    return {};
}

// Zeroes the whole buffer before the query, which the readers depend on. A null or empty buffer is
// answered with kStoreMoreData, without touching memory or asking the store.
long CSettings::ReadRegistryValue(std::string_view subkey, std::string_view valueName, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0) {
        return kStoreMoreData;
    }
    std::memset(buffer, 0, size);
    return m_store.QueryValue(subkey, valueName, buffer, size);
}

// The text ends at the first zero byte; ReadWholeText is the variant that reads past it.
std::string CSettings::ReadText(Setting setting, std::string_view profileKey)
{
    const SettingInfo& info = Info(setting);
    std::vector<char> buffer(info.readSize + 1, '\0');
    ReadRegistryValue(Subkey(info, profileKey), info.name, buffer.data(), info.readSize);
    return std::string(buffer.data()); // the extra byte keeps a text that fills the buffer terminated
}

// Keeps zero bytes inside the value and drops only those at the end: the bytes a, 0, b, 0, 0 give
// a string of three characters. The length is explicit, so a value that fills the buffer needs no
// terminator.
std::string CSettings::ReadWholeText(Setting setting)
{
    const SettingInfo& info = Info(setting);
    std::vector<char> buffer(info.readSize, '\0');
    ReadRegistryValue(Subkey(info, {}), info.name, buffer.data(), buffer.size());
    std::size_t length = buffer.size();
    while (length > 0 && buffer[length - 1] == '\0') {
        --length;
    }
    return std::string(buffer.data(), length);
}

void CSettings::WriteText(Setting setting, std::string_view text, std::string_view profileKey)
{
    const SettingInfo& info = Info(setting);
    m_store.SetString(Subkey(info, profileKey), info.name, text);
}

// Assembles the number from its lowest byte up, so the result does not depend on the machine's
// byte order: 2, 0, 0, 0 gives 2. A value never stored gives 0, which for CheckWarn means that the
// warning is on.
std::uint32_t CSettings::ReadDword(Setting setting)
{
    const SettingInfo& info = Info(setting);
    unsigned char bytes[4] = {};
    ReadRegistryValue(Subkey(info, {}), info.name, reinterpret_cast<char*>(bytes), sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8U)
        | (static_cast<std::uint32_t>(bytes[2]) << 16U) | (static_cast<std::uint32_t>(bytes[3]) << 24U);
}

void CSettings::WriteDword(Setting setting, std::uint32_t value)
{
    const SettingInfo& info = Info(setting);
    m_store.SetDword(Subkey(info, {}), info.name, value);
}

std::string CSettings::EditWarnText()
{
    return WithDefault(ReadText(Setting::EditWarn), Info(Setting::EditWarn).defaultText);
}

// Converts the text after its default has been applied, so with nothing stored Atoi receives "20".
// The result is not range-checked here; PlanShutdownWarning handles zero, negative and overlong
// values.
int CSettings::GetWarnSeconds()
{
    return Atoi(EditWarnText());
}

} // namespace velquist
