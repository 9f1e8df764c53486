#pragma once

#include <string>

namespace velquist {

// True when a desktop application is registered for compiled help files, so that opening one shows it.
bool HaveChmViewer();

// Extracts topic (a path inside the compiled help file, such as "/gettingstarted.htm") and, page by page, what
// it links to into folder (created private when missing; links in it are not followed). Returns the extracted
// topic's path, or empty when the topic could not be extracted.
std::string ExtractHelpTopic(const std::string& chmFile, const std::string& topic, const std::string& folder);

} // namespace velquist
