/*
 * Puts the countdown on screen and turns what the user does there into signals. ShowCountdown
 * fills the labels and the postpone menu, places the window and shows it; until then the buttons
 * have no text. SetCountdownText changes the line after that. No button, key or close box hides
 * the window: each emits its signal, and the window stays until HideCountdown is called.
 */
#include "CQtCountdownWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquist {

namespace {

// Tests only the start of the name, so that "wayland" and "wayland-egl" both count.
bool IsWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

// The anchor is not the Qt parent: it does not own this window, serves only to find the screen,
// and must still exist whenever ShowCountdown runs.
CQtCountdownWindow::CQtCountdownWindow(QWidget* anchor) : QWidget(nullptr), m_pAnchor(anchor)
{
    setObjectName(QStringLiteral("CountdownWindow"));
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (!IsWayland()) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("countdownLine"));
    m_line->setTextFormat(Qt::PlainText);
    QFont big = m_line->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_line->setFont(big);
    m_line->setAlignment(Qt::AlignCenter);

    m_abort = new QPushButton(this);
    m_abort->setObjectName(QStringLiteral("countdownAbort"));
    m_postpone = new QToolButton(this);
    m_postpone->setObjectName(QStringLiteral("countdownPostpone"));
    // Two ways to postpone: the button itself asks for kDefaultPostponeMinutes, its arrow opens
    // the menu of choices.
    m_postpone->setPopupMode(QToolButton::MenuButtonPopup);
    m_postpone->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_postponeMenu = new QMenu(m_postpone);
    m_postponeMenu->setObjectName(QStringLiteral("countdownPostponeMenu"));
    m_postpone->setMenu(m_postponeMenu);
    m_powerNow = new QPushButton(this);
    m_powerNow->setObjectName(QStringLiteral("countdownPowerNow"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_abort);
    buttons->addWidget(m_postpone);
    buttons->addWidget(m_powerNow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_line);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_abort, &QPushButton::clicked, this, &CQtCountdownWindow::AbortChosen);
    connect(m_postpone, &QToolButton::clicked, this, [this] { Q_EMIT PostponeChosen(kDefaultPostponeMinutes); });
    connect(m_powerNow, &QPushButton::clicked, this, &CQtCountdownWindow::PowerOffNowChosen);
}

CQtCountdownWindow::~CQtCountdownWindow() = default;

void CQtCountdownWindow::ShowCountdown(const CountdownLabels& labels, const std::string& text)
{
    setWindowTitle(QString::fromStdString(labels.title));
    m_abort->setText(QString::fromStdString(labels.abort));
    m_postpone->setText(QString::fromStdString(labels.postpone));
    m_powerNow->setText(QString::fromStdString(labels.powerNow));
    // Deletes the entries of the last call with their connections; otherwise each new countdown
    // would add its choices again.
    m_postponeMenu->clear();
    for (const CountdownLabels::Choice& choice : labels.postponeChoices) {
        // Copied, because the lambda may run after labels is gone. A choice of 10 minutes is named
        // postpone10 and emits PostponeChosen(10).
        const int minutes = choice.minutes;
        QAction* action = m_postponeMenu->addAction(QString::fromStdString(choice.text));
        action->setObjectName(QStringLiteral("postpone%1").arg(minutes));
        connect(action, &QAction::triggered, this, [this, minutes] { Q_EMIT PostponeChosen(minutes); });
    }
    // The text goes in before the size and place are worked out, since centring depends on the
    // width.
    SetCountdownText(text);
    adjustSize();
    PlaceOnAnchorScreen();
    show();
    if (!IsWayland()) {
        raise();
    }
}

void CQtCountdownWindow::SetCountdownText(const std::string& text)
{
    m_line->setText(QString::fromStdString(text));
}

void CQtCountdownWindow::HideCountdown()
{
    // The menu is a popup window of its own and could otherwise stay open.
    m_postponeMenu->hide();
    hide();
}

bool CQtCountdownWindow::IsCountdownShown() const
{
    return isVisible();
}

void CQtCountdownWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT AbortChosen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CQtCountdownWindow::closeEvent(QCloseEvent* event)
{
    // Only the core ends the countdown: the close box (or Alt+F4) is the user's Abort, as Escape is, and never
    // leaves the countdown running with nothing on screen.
    event->ignore();
    if (isVisible()) {
        Q_EMIT AbortChosen();
    }
}

// Centred near the top of the screen that holds the main window, shown or hidden.
void CQtCountdownWindow::PlaceOnAnchorScreen()
{
    QScreen* screen = m_pAnchor != nullptr ? m_pAnchor->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    // Left and top are added because a second screen need not start at 0,0. On a 1920 by 1080 area
    // at 0,0, a window 300 wide goes to x = (1920 - 300) / 2 = 810 and y = 1080 / 5 = 216.
    move(area.left() + (area.width() - size.width()) / 2, area.top() + area.height() / 5);
}

} // namespace velquist
