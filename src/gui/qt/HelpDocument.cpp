#include "HelpDocument.h"

#include "ports/IHelpFiles.h"
#include "presenters/HelpTargets.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace velquist {

namespace {

QUrl LocalFileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

} // namespace

bool DisplayHelpTopic(IHelpFiles& help, const std::string& topicPath)
{
    const auto parts = SplitHelpTopic(topicPath);
    if (!parts) {
        return false;
    }
    // A viewer the platform does not drive itself opens the help file at its default topic, which is the
    // getting-started page.
    if (help.HaveViewer()
        && (help.ShowTopic(parts->file, parts->topic) || QDesktopServices::openUrl(LocalFileUrl(parts->file)))) {
        return true;
    }
    const std::string page = help.ExtractTopic(parts->file, parts->topic);
    return !page.empty() && QDesktopServices::openUrl(LocalFileUrl(page));
}

void OpenShellTarget(const std::string& target)
{
    // The URL keeps blanks and line feeds as they are; it is encoded only on its way to the handler.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(target), QUrl::TolerantMode));
}

} // namespace velquist
