/*
 * Shows a modal message box and returns the answer as a Windows id such as IDOK. Show picks the
 * owner, fills the QMessageBox, blocks in exec until the user answers, and maps the button pressed
 * to its id. Ctrl+C works while the box is open.
 */
#include "CQtMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QShortcut>

namespace velquist {

namespace {

// Ctrl+C copies the whole message as text, as the Windows message box does: the caption, the text and the
// buttons, each between dashed lines. Handy for pasting an error into a report.
void CopyMessage(const QMessageBox& box)
{
    const QString line = QStringLiteral("---------------------------\n");
    QString buttons;
    for (const QAbstractButton* button : box.buttons()) {
        // Drops the mnemonic mark: "&Yes" is copied as "Yes" and three spaces.
        buttons += button->text().remove(u'&') + QStringLiteral("   ");
    }
    QGuiApplication::clipboard()->setText(line + box.windowTitle() + u'\n' + line + box.text() + u'\n' + line + buttons
                                          + u'\n' + line);
}

} // namespace

int CQtMessageBox::Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon)
{
    // An open dialog comes first as owner, so that the box stands above it; m_owner reads as null
    // once its window is destroyed.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = m_owner;
    }
    // A hidden owner, such as the main window in the tray, is not used: the box then stands alone.
    if (owner != nullptr && !owner->isVisible()) {
        owner = nullptr;
    }
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(MessageBoxCaption(caption, m_applicationName)));
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case MbIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MbIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MbIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MbIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MbIcon::None:
        break;
    }
    switch (buttons) {
    case MbButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MbButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MbButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // Declared after box, so it is destroyed first and box never deletes it as a child.
    const QShortcut copy(QKeySequence::Copy, &box, [&box] { CopyMessage(box); });
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    // Cancel has no case above: it ends here like a dismissed box, and the answer depends on the
    // button set.
    default:
        return DismissedAnswer(buttons);
    }
}

} // namespace velquist
