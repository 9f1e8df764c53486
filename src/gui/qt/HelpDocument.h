#pragma once

#include <string>

namespace velquist {

class IHelpFiles;

// Shows a help topic given as "<help file>::/<topic>": in the help viewer when help has one, else extracted
// into the program's private folder and opened in the default browser. False when neither could be started.
bool DisplayHelpTopic(IHelpFiles& help, const std::string& topicPath);

// Opens a web page or a mail target with the desktop's handler for it. Reports nothing when it fails.
void OpenShellTarget(const std::string& target);

} // namespace velquist
