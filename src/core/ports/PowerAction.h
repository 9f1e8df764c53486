#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velquist {

// What happens at the chosen moment. Power off is the first and the default; the stored value (the settings'
// Action) is the enumerator's number, so the order is part of the stored form.
enum class PowerAction { PowerOff = 0, Restart, Sleep, Hibernate, LogOff, Lock };

inline constexpr std::array<PowerAction, 6> kAllActions
    = {PowerAction::PowerOff,  PowerAction::Restart, PowerAction::Sleep,
       PowerAction::Hibernate, PowerAction::LogOff,  PowerAction::Lock};

// The action of a stored number; an unknown number is Power off.
constexpr PowerAction ActionFromStored(std::uint32_t stored)
{
    return stored < kAllActions.size() ? kAllActions[stored] : PowerAction::PowerOff;
}

// The word of the command line and of the D-Bus interface.
constexpr std::string_view ActionKeyword(PowerAction action)
{
    constexpr std::array<std::string_view, 6> kKeywords
        = {"poweroff", "restart", "sleep", "hibernate", "logoff", "lock"};
    return kKeywords[static_cast<std::size_t>(action)];
}

} // namespace velquist
