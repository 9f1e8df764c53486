#pragma once

#include "CQtMessageBox.h"
#include "app/IFrontEnd.h"

namespace velquist {

// The Qt Widgets front end: its message boxes and the main window.
class CQtFrontEnd final : public IFrontEnd {
public:
    IMessageBox& MessageBoxes() override { return m_boxes; }
    std::unique_ptr<IMainWindowView> CreateMainWindow() override;
    void Quit() override;

private:
    CQtMessageBox m_boxes;
};

} // namespace velquist
