#pragma once

#include "ports/IRegistryStore.h"

#include <string>

namespace velquist {

// The per-user store as INI files under a configuration folder ($XDG_CONFIG_HOME by default):
// "Software\A\B\" is the file A/B.conf, deeper keys are sections of it. Writes are atomic (a whole new
// file renamed into place) and merged under a lock file, so two processes writing at once lose nothing.
// A damaged file reads as absent values; before a write replaces it, it is kept beside as "<name>.damaged".
class CIniRegistryStore final : public IRegistryStore {
public:
    explicit CIniRegistryStore(std::string configDir);

    long QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size) override;
    long SetString(std::string_view subkey, std::string_view name, std::string_view text) override;
    long SetDword(std::string_view subkey, std::string_view name, std::uint32_t value) override;

    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    static std::string DefaultConfigDir();

private:
    struct Location {
        std::string file;
        std::string group;
    };
    bool Locate(std::string_view subkey, Location& out) const;
    long Write(std::string_view subkey, std::string_view name, const std::string& value);

    std::string m_strConfigDir;
};

} // namespace velquist
