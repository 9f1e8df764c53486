/*
 * Asks the user the update's questions through modal Qt dialogs and hands the answers back as
 * plain values. Each dialog lives on its method's stack under the window that OwnerWindow finds,
 * so its answers are copied out before the method returns. Closing the application's windows opens
 * no dialog; it asks this process's windows first and other copies second.
 */
#include "CQtUpdateDialogs.h"

#include "CInstallSave.h"
#include "CProxyAuthenticateDlg.h"
#include "ports/IProgramCopies.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace velquist {

namespace {

// Dialogs of the update are owned by the window that is modal at the time: the progress dialog.
QWidget* OwnerWindow()
{
    QWidget* owner = QApplication::activeModalWidget();
    // A modal widget that is hidden is refused as owner; the dialog then opens without a parent.
    return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

} // namespace

int CQtUpdateDialogs::RunInstallSave(const InstallSaveTexts& texts)
{
    CInstallSave dialog(OwnerWindow());
    dialog.SetFirstButtonText(QString::fromStdString(texts.firstButton));
    dialog.SetSecondButtonText(QString::fromStdString(texts.secondButton));
    dialog.SetMessageText(QString::fromStdString(texts.message));
    return dialog.DoModal();
}

std::optional<std::string> CQtUpdateDialogs::RunSaveFileDialog(const SaveFileRequest& request,
                                                               const std::string& startPath)
{
    QFileDialog dialog(OwnerWindow(), QString::fromStdString(request.title));
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // an existing file is replaced without a question
    dialog.setNameFilter(QString::fromStdString(request.filterName + " (" + request.filterPattern + ")"));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    const QString start = QString::fromStdString(startPath);
    const int slash = start.lastIndexOf(QLatin1Char('/'));
    // Splits at the last slash: "/tmp/a.bin" gives "/tmp" and "a.bin", "/a.bin" gives "/" and
    // "a.bin". A bare name gives -1, so the directory stays as it is and mid(0) below takes the
    // whole name.
    if (slash >= 0) {
        dialog.setDirectory(slash == 0 ? QStringLiteral("/") : start.left(slash));
    }
    dialog.selectFile(start.mid(slash + 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

ProxyCredentialsAnswer CQtUpdateDialogs::RunProxyCredentials()
{
    CProxyAuthenticateDlg dialog(OwnerWindow());
    const int result = dialog.exec();
    // Both fields are filled in whatever the result, so the caller has to look at the result
    // first.
    return {result, dialog.m_editUsername.toStdString(), dialog.m_editPassword.toStdString()};
}

bool CQtUpdateDialogs::CloseApplicationWindows(const std::string& title)
{
    const QString wanted = QString::fromStdString(title);
    bool asked = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!wanted.isEmpty() && window->windowTitle() == wanted) {
            window->close();
            asked = true;
        }
    }
    if (m_copies.CloseOtherCopies() > 0) {
        asked = true;
    }
    // True means that something was asked to close, not that it has closed.
    return asked;
}

} // namespace velquist
