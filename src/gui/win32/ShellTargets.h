#pragma once

#include <windows.h>

#include <string>

namespace velquist {

// Shows a help topic ("<file>.chm::/<topic>") in the HTML Help viewer, owned by the desktop. Reports nothing
// when the viewer or the file is missing.
void DisplayHelpTopic(const std::string& topicPath);

// Opens a web page or a mail target with the user's handler for it. Reports nothing when it fails.
void OpenShellTarget(HWND owner, const std::string& target);

} // namespace velquist
