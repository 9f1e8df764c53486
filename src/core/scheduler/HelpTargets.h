#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist {

// The help topic inside the compiled help file that lies beside the program.
inline constexpr std::string_view kHelpTopic = "Velquist.chm::/gettingstarted.htm";

// The program's folder (with its closing "/") followed by kHelpTopic.
std::string HelpTopicPath(std::string_view programPath);

// "<file>::/<topic>" split into the help file's path and the topic's path inside it ("/gettingstarted.htm").
struct HelpTopicParts {
    std::string file;
    std::string topic;
};
std::optional<HelpTopicParts> SplitHelpTopic(std::string_view topicPath);

// Said when Help Document can show nothing: no viewer for help files and no web browser at hand.
inline constexpr std::string_view kNoHelpProgramText
    = "Velquist cannot show its help: there is no viewer for help files (.chm) and no web browser on this "
      "computer.\n\nInstall a web browser, then choose Help Document again.";

// Said when the help file could not be handed to the viewer or the browser.
std::string HelpNotShownText(std::string_view helpFile);

// The donation page and the two pre-addressed mails, exactly as built: blanks, ampersands and line feeds stay
// as they are (whoever hands them on encodes them for the transport).
std::string DonationPage(std::string_view host, std::string_view buttonId);
std::string BugReportTarget(std::string_view supportEmail);
std::string FeatureRequestTarget(std::string_view supportEmail);

// The same with the build's product settings.
std::string DonationPage();
std::string BugReportTarget();
std::string FeatureRequestTarget();

// The objects of the help file that a page links to (href and src attributes with relative targets),
// resolved against the page's own path inside the file, without fragment or query, each once.
std::vector<std::string> LinkedHelpObjects(std::string_view html, std::string_view pagePath);

// The relative file path under which an object of the help file is extracted; none for a path that
// would leave the extraction folder or cannot name a file.
std::optional<std::string> ExtractionPath(std::string_view objectPath);

} // namespace velquist
