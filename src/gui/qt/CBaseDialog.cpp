/*
 * Runs a dialog modally on an event loop of its own, which ends on the finished signal and not on
 * hiding. OnInitDialog may end the run before anything is shown, and accept() passes only if
 * UpdateData() allows it.
 */
#include "CBaseDialog.h"

#include <QEventLoop>

namespace velquist {

CBaseDialog::CBaseDialog(QWidget* parent) : QDialog(parent)
{
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
}

void CBaseDialog::accept()
{
    if (UpdateData()) {
        QDialog::accept();
    }
}

int CBaseDialog::DoModal()
{
    QEventLoop loop;
    m_bEnded = false;
    const auto connection = connect(this, &QDialog::finished, &loop, [this, &loop] {
        m_bEnded = true;
        loop.quit();
    });
    setWindowModality(Qt::ApplicationModal);
    setResult(0);
    if (OnInitDialog() && !m_bEnded) {
        adjustSize();
        if (const QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
            move(owner->frameGeometry().center() - rect().center());
        }
        show();
        // Quitting a loop that has not started does nothing, so exec() here would wait forever for
        // a dialog already ended.
        if (!m_bEnded) {
            loop.exec(QEventLoop::DialogExec);
        }
    }
    disconnect(connection);
    return result();
}

} // namespace velquist
