#include "HelpDocument.h"

#include "platform/linux/FileSystem.h"
#include "platform/linux/HelpFiles.h"
#include "scheduler/HelpTargets.h"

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

void DisplayHelpTopic(const std::string& topicPath)
{
    const auto parts = SplitHelpTopic(topicPath);
    if (!parts) {
        return;
    }
    // A viewer opens the help file at its default topic, which is the getting-started page.
    if (HaveChmViewer() && QDesktopServices::openUrl(LocalFileUrl(parts->file))) {
        return;
    }
    const std::string temp = PrivateTempFolder();
    if (temp.empty()) {
        return;
    }
    const std::string page = ExtractHelpTopic(parts->file, parts->topic, temp + "help");
    if (!page.empty()) {
        QDesktopServices::openUrl(LocalFileUrl(page));
    }
}

void OpenShellTarget(const std::string& target)
{
    // The URL keeps blanks and line feeds as they are; it is encoded only on its way to the handler.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(target), QUrl::TolerantMode));
}

} // namespace velquist
