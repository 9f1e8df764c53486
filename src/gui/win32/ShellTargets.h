#pragma once

#include <windows.h>

#include <string>

namespace velquist {

class IHelpFiles;

// Shows a help topic given as "<help file>::/<topic>": in the help viewer when help has one, else extracted
// and opened with the user's handler for web pages. Reports nothing when it fails.
void DisplayHelpTopic(IHelpFiles& help, const std::string& topicPath);

// Opens a web page or a mail target with the user's handler for it. Reports nothing when it fails.
void OpenShellTarget(HWND owner, const std::string& target);

} // namespace velquist
