#pragma once

#include "Profile.h"
#include "Registry.h"
#include "ports/PowerAction.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velquist {

class IRegistryStore;

// Every value the program keeps between runs.
enum class Setting {
    CheckWarn,
    EditWarn,
    RunLocation,
    DownloadLocation,
    ProxyUsername,
    ProxyPassword,
    ProxyServer,
    LastDirectory,
    Action,
    ClosePrograms,
    KeepAwake,
    ShowCountdown,
};

enum class SettingKey { Settings, Proxy, Profile };
enum class SettingType { Dword, Text };

// One row of the table: where the value lives, its stored type, how much of it a read takes, and the text
// that stands in for an absent value (for a text value that is empty or begins with a blank).
struct SettingInfo {
    Setting id;
    SettingKey key;
    std::string_view name;
    SettingType type;
    std::size_t readSize; // bytes read (a text's terminator included); a longer value reads as absent
    std::string_view defaultText;
};

// The table of every stored value; every reader and writer goes through it.
std::span<const SettingInfo> SettingsTable();
const SettingInfo& Info(Setting setting);

// The stored numbers of CheckWarn: the check box's state plus one; 0 (never written) counts as on.
inline constexpr std::uint32_t kCheckWarnOff = 1;
inline constexpr std::uint32_t kCheckWarnOn = 2;

// Typed access to the per-user store, with each value's type, default and encoding written once (in the
// table and here). Reads zero-fill and ignore the store's result, so an absent value reads as its default.
class CSettings final {
public:
    explicit CSettings(IRegistryStore& store);

    // The raw read: zero-fills size bytes of buffer and queries the value into it; the store's result code.
    long ReadRegistryValue(std::string_view subkey, std::string_view valueName, char* buffer, std::size_t size);

    // A text value as stored (empty when absent); a profile value lives under profileKey, the key of its
    // section of the application profile (ProfileLocation::Subkey).
    std::string ReadText(Setting setting, std::string_view profileKey = {});
    void WriteText(Setting setting, std::string_view text, std::string_view profileKey = {});
    // A text value read whole into its buffer: only trailing zero bytes are dropped, so a value of the earlier
    // credential form keeps the zero bytes it holds.
    std::string ReadWholeText(Setting setting);
    std::uint32_t ReadDword(Setting setting);
    void WriteDword(Setting setting, std::uint32_t value);

    // CheckWarn as stored, 0 when absent.
    std::uint32_t CheckWarnValue() { return ReadDword(Setting::CheckWarn); }
    // CheckWarn 0 (never set) or 2 means on; every other value off.
    static bool IsWarningOn(std::uint32_t checkWarn) { return checkWarn == 0 || checkWarn == kCheckWarnOn; }
    void WriteCheckWarn(bool on) { WriteDword(Setting::CheckWarn, on ? kCheckWarnOn : kCheckWarnOff); }

    // The on/off values stored as CheckWarn is (state plus one), on when absent: KeepAwake and ShowCountdown.
    bool IsOn(Setting setting) { return IsWarningOn(ReadDword(setting)); }
    void WriteOn(Setting setting, bool on) { WriteDword(setting, on ? kCheckWarnOn : kCheckWarnOff); }

    // EditWarn's text with the default applied ("20" for an empty text or one that begins with a blank).
    std::string EditWarnText();
    // The warning length in seconds, EditWarnText() read as atoi reads it.
    int GetWarnSeconds();

    // The action at the moment: PowerAction's number, 0 (Power off) when absent.
    PowerAction Action() { return ActionFromStored(ReadDword(Setting::Action)); }
    void WriteAction(PowerAction action) { WriteDword(Setting::Action, static_cast<std::uint32_t>(action)); }
    // Close programs without asking: stored as CheckWarn is (1 off, 2 on); absent counts as on.
    bool ClosePrograms() { return ReadDword(Setting::ClosePrograms) != kCheckWarnOff; }
    void WriteClosePrograms(bool on) { WriteDword(Setting::ClosePrograms, on ? kCheckWarnOn : kCheckWarnOff); }

    std::string LastDirectory(const ProfileLocation& profile, std::string_view section)
    {
        return ReadText(Setting::LastDirectory, profile.Subkey(section));
    }
    void WriteLastDirectory(const ProfileLocation& profile, std::string_view section, std::string_view folder)
    {
        WriteText(Setting::LastDirectory, folder, profile.Subkey(section));
    }

    IRegistryStore& Store() { return m_store; }

private:
    std::string Subkey(const SettingInfo& info, std::string_view profileKey) const;

    IRegistryStore& m_store;
};

// A text with the default applied: empty or beginning with a blank gives defaultText.
std::string WithDefault(std::string text, std::string_view defaultText);

} // namespace velquist
