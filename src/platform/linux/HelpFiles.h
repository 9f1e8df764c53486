#pragma once

#include <cstdint>
#include <string>

namespace velquist {

// True when a desktop application is registered for compiled help files, so that opening one shows it.
bool HaveChmViewer();

// True when a desktop application is registered for web pages, so that opening an extracted topic shows it.
bool HaveWebBrowser();

// Extracts topic (a path inside the compiled help file, such as "/gettingstarted.htm") and, page by page, what
// it links to into folder (created private when missing; links in it are not followed). Returns the extracted
// topic's path, or empty when the topic could not be extracted. A help file whose objects add up to more than
// budget bytes is refused as a whole: what was extracted of it is removed again.
inline constexpr std::uint64_t kHelpExtractionBudget = 64U << 20U;
std::string ExtractHelpTopic(const std::string& chmFile, const std::string& topic, const std::string& folder,
                             std::uint64_t budget = kHelpExtractionBudget);

} // namespace velquist
