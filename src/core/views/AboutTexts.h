#pragma once

namespace velquist {

// The About box's title, which is also its item in the Help menu.
inline constexpr const char* kAboutTitle = "About Velquist";
// The About item that the main window adds to its system menu (the tray icon's menu where a window manager
// keeps the system menu to itself).
inline constexpr const char* kAboutMenuItem = "&About Velquist...";

} // namespace velquist
