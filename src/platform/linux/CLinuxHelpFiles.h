#pragma once

#include "FileSystem.h"
#include "HelpFiles.h"
#include "ports/IHelpFiles.h"

#include <string>

namespace velquist {

// A viewer is a desktop application registered for compiled help files (HaveChmViewer), a browser one registered
// for web pages (HaveWebBrowser); a topic is extracted with chmlib into "help" under the private temporary folder.
class CLinuxHelpFiles final : public IHelpFiles {
public:
    bool HaveViewer() override { return HaveChmViewer(); }
    bool HaveBrowser() override { return HaveWebBrowser(); }
    // The viewer is the desktop's handler for the file.
    bool ShowTopic(const std::string&, const std::string&) override { return false; }

    std::string ExtractTopic(const std::string& helpFile, const std::string& topic) override
    {
        const std::string temp = PrivateTempFolder();
        return temp.empty() ? std::string() : ExtractHelpTopic(helpFile, topic, temp + "help");
    }
};

} // namespace velquist
