#pragma once

#include <cstddef>
#include <string_view>

namespace velquist {

// Keys of the program, all per user.
inline constexpr std::string_view kSettingsKey = "Software\\Brellik\\Velquist\\";
inline constexpr std::string_view kProxyKey = "Software\\Brellik\\Proxy\\";

// Values of the settings key and the proxy key.
inline constexpr std::string_view kCheckWarn = "CheckWarn";
inline constexpr std::string_view kEditWarn = "EditWarn";
inline constexpr std::string_view kRunLocation = "RunLocation";
inline constexpr std::string_view kDownloadLocation = "DownloadLocation";
inline constexpr std::string_view kProxyUsername = "ProxyUsername";
inline constexpr std::string_view kProxyPassword = "ProxyPassword";
// The proxy (host:port) the stored pair belongs to, in plain text; empty for a pair stored before pairs were
// bound to a proxy.
inline constexpr std::string_view kProxyServer = "ProxyServer";
inline constexpr std::string_view kLastDirectory = "Last Directory";
inline constexpr std::string_view kAction = "Action";
inline constexpr std::string_view kClosePrograms = "ClosePrograms";
inline constexpr std::string_view kKeepAwake = "KeepAwake";
inline constexpr std::string_view kShowCountdown = "ShowCountdown";

// Buffer sizes of the readers.
inline constexpr std::size_t kEditWarnBufferSize = 10;
inline constexpr std::size_t kPathBufferSize = 32768;

// True for the values that the store keeps as 32-bit numbers (by the table of CSettings.h); every other
// value is a text.
bool IsDwordValue(std::string_view name);

} // namespace velquist
