#pragma once

#include "views/ICountdownView.h"

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace velquist {

// The warning's countdown window over Qt Widgets: a tool window that shows without taking the focus, on the
// screen of the window it is anchored to, on top except on Wayland (where a program cannot ask for that). Its
// close box and Escape are Abort.
class CQtCountdownWindow final : public QWidget, public ICountdownView {
    Q_OBJECT

public:
    explicit CQtCountdownWindow(QWidget* anchor);
    ~CQtCountdownWindow() override;

    void ShowCountdown(const CountdownLabels& labels, const std::string& text) override;
    void SetCountdownText(const std::string& text) override;
    void HideCountdown() override;
    bool IsCountdownShown() const override;

Q_SIGNALS:
    void AbortChosen();
    void PostponeChosen(int minutes);
    void PowerOffNowChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOnAnchorScreen();

    QWidget* m_pAnchor;
    QLabel* m_line = nullptr;
    QPushButton* m_abort = nullptr;
    QToolButton* m_postpone = nullptr;
    QMenu* m_postponeMenu = nullptr;
    QPushButton* m_powerNow = nullptr;
};

} // namespace velquist
