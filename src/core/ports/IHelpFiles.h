#pragma once

#include <string>

namespace velquist {

// Compiled help files (.chm) as the desktop can show them: in a viewer for them where one is at hand, else a
// topic extracted as web pages into the program's private folder, for the browser.
class IHelpFiles {
public:
    virtual ~IHelpFiles() = default;

    // True when a viewer for compiled help files is at hand, so that opening one shows it.
    virtual bool HaveViewer() = 0;

    // True when a web browser is at hand to show an extracted topic.
    virtual bool HaveBrowser() = 0;

    // Shows topic (a path inside helpFile, such as "/gettingstarted.htm") in the viewer where the platform
    // drives the viewer itself. False when it could not, or where the viewer is the desktop's handler for the
    // file, which the front end opens.
    virtual bool ShowTopic(const std::string& helpFile, const std::string& topic) = 0;

    // Extracts topic (a path inside helpFile, such as "/gettingstarted.htm") and the pages it links to into the
    // program's private folder. Returns the extracted topic's path, or empty when it could not be extracted.
    virtual std::string ExtractTopic(const std::string& helpFile, const std::string& topic) = 0;
};

} // namespace velquist
