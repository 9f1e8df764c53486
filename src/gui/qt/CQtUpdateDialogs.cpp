#include "CQtUpdateDialogs.h"

#include "CInstallSave.h"
#include "CProxyAuthenticateDlg.h"
#include "VelquistConfig.h"
#include "gui/qt/GuiThread.h"
#include "platform/linux/FileSystem.h"
#include "platform/linux/ProcessList.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace velquist {

namespace {

// Dialogs of the update are owned by the window that is modal at the time: the progress dialog.
QWidget* OwnerWindow()
{
    QWidget* owner = QApplication::activeModalWidget();
    return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

} // namespace

CQtUpdateDialogs::CQtUpdateDialogs(std::string programPath) : m_programPath(std::move(programPath))
{
    if (m_programPath.empty()) {
        m_programPath = ProgramPath();
    }
}

int CQtUpdateDialogs::RunInstallSave(const InstallSaveTexts& texts)
{
    return CallOnGuiThread(
        [&texts] {
            CInstallSave dialog(OwnerWindow());
            dialog.SetFirstButtonText(QString::fromStdString(texts.firstButton));
            dialog.SetSecondButtonText(QString::fromStdString(texts.secondButton));
            dialog.SetMessageText(QString::fromStdString(texts.message));
            return dialog.DoModal();
        },
        -1);
}

bool CQtUpdateDialogs::RunSaveFileDialog(const SaveFileRequest& request, std::string& path)
{
    return CallOnGuiThread(
        [&request, &path] {
            QFileDialog dialog(OwnerWindow(), QString::fromStdString(request.title));
            dialog.setObjectName(QStringLiteral("SaveFileDialog"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite); // an existing file is replaced without a question
            dialog.setNameFilter(QString::fromStdString(request.filterName + " (" + request.filterPattern + ")"));
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
            const QString start = QString::fromStdString(path);
            const int slash = start.lastIndexOf(QLatin1Char('/'));
            if (slash >= 0) {
                dialog.setDirectory(slash == 0 ? QStringLiteral("/") : start.left(slash));
            }
            dialog.selectFile(start.mid(slash + 1));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                return false;
            }
            path = dialog.selectedFiles().constFirst().toStdString();
            return true;
        },
        false);
}

int CQtUpdateDialogs::RunProxyCredentials(std::string& username, std::string& password)
{
    return CallOnGuiThread(
        [&username, &password] {
            CProxyAuthenticateDlg dialog(OwnerWindow());
            const int result = dialog.exec();
            username = dialog.m_editUsername.toStdString();
            password = dialog.m_editPassword.toStdString();
            return result;
        },
        -1);
}

bool CQtUpdateDialogs::CloseApplicationWindows()
{
    bool asked = CallOnGuiThread(
        [] {
            const QString title = QString::fromUtf8(config::kAppTitle);
            bool any = false;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!title.isEmpty() && window->windowTitle() == title) {
                    window->close();
                    any = true;
                }
            }
            return any;
        },
        false);
    if (!m_programPath.empty() && TerminateOtherCopies(m_programPath) > 0) {
        asked = true;
    }
    return asked;
}

} // namespace velquist
