#pragma once

#include <string>

namespace velquist {

// Shows a help topic given as "<help file>::/<topic>": in the CHM viewer when one is installed, else extracted
// into the private temporary folder and opened in the default browser. Reports nothing when it fails.
void DisplayHelpTopic(const std::string& topicPath);

// Opens a web page or a mail target with the desktop's handler for it. Reports nothing when it fails.
void OpenShellTarget(const std::string& target);

} // namespace velquist
