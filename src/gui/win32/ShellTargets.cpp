/*
 * Tries the viewer first and falls back to a page handed to the shell, also when a viewer is there
 * but fails to show the topic.
 */
#include "ShellTargets.h"

#include "platform/windows/WinText.h"
#include "ports/IHelpFiles.h"
#include "presenters/HelpTargets.h"

#include <shellapi.h>

namespace velquist {

void DisplayHelpTopic(IHelpFiles& help, const std::string& topicPath)
{
    const auto parts = SplitHelpTopic(topicPath);
    if (!parts) {
        return;
    }
    if (help.HaveViewer() && help.ShowTopic(parts->file, parts->topic)) {
        return;
    }
    const std::string page = help.ExtractTopic(parts->file, parts->topic);
    // An empty page means the extraction gave nothing, so nothing is opened.
    if (!page.empty()) {
        OpenShellTarget(nullptr, page);
    }
}

void OpenShellTarget(HWND owner, const std::string& target)
{
    ::ShellExecuteW(owner, L"open", Widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace velquist
