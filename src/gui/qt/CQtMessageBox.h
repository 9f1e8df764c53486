#pragma once

#include "views/IMessageBox.h"

#include <QPointer>
#include <QWidget>

namespace velquist {

// Message boxes as QMessageBox. A call from another thread is shown on the GUI thread while the caller waits.
class CQtMessageBox final : public IMessageBox {
public:
    // The window that owns window-owned boxes; the active window when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    int ShowNow(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon);

    QPointer<QWidget> m_owner;
};

} // namespace velquist
