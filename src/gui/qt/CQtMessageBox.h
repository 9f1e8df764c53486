#pragma once

#include "views/IMessageBox.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <utility>

namespace velquist {

// Message boxes as QMessageBox.
class CQtMessageBox final : public IMessageBox {
public:
    // applicationName: the caption of a box given none.
    explicit CQtMessageBox(std::string applicationName) : m_applicationName(std::move(applicationName)) { }

    // The window that owns window-owned boxes; the active window when none is set.
    void SetOwner(QWidget* owner) { m_owner = owner; }

    int Show(const std::string& text, const std::string& caption, MbButtons buttons, MbIcon icon) override;

private:
    QPointer<QWidget> m_owner;
    std::string m_applicationName;
};

} // namespace velquist
